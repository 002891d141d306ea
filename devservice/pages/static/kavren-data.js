// Demo content shared by the pages: courses, services, coin exchange items and the things that
// can be paid for in the overlay.
window.KavrenData = (function () {
  'use strict';

  var courses = [
    {id: 1, short: '双十二大促备战', title: '双十二大促备战：活动报名到流量承接', teacher: '林晓', lessons: 12, students: 8236, vip: false,
     colour: '#2f6fd6', topic: '活动运营', intro: '从活动报名规则、价格设置到会场流量承接，一套流程带你备战年终大促。'},
    {id: 2, short: '直通车入门', title: '直通车入门：关键词选词与出价', teacher: '周明远', lessons: 10, students: 12890, vip: false,
     colour: '#23a26d', topic: '推广', intro: '看懂直通车后台数据，学会选词、分时折扣和人群溢价，让每一分推广费都花在刀刃上。'},
    {id: 3, short: '爆款视觉', title: '爆款主图与详情页的视觉逻辑', teacher: '陈思雨', lessons: 8, students: 6410, vip: true,
     colour: '#e4572e', topic: '视觉', intro: '主图点击率、详情页转化率的设计方法，附 30 套可直接套用的版式。'},
    {id: 4, short: '数据化运营', title: '数据化运营：看懂生意参谋的十个指标', teacher: '王启航', lessons: 14, students: 9321, vip: true,
     colour: '#7b5cd6', topic: '数据', intro: '访客、转化、客单价、复购……用数据找到店铺的问题所在并逐一解决。'},
    {id: 5, short: '新店起步 30 天', title: '新店起步 30 天：从零到第一笔订单', teacher: '林晓', lessons: 9, students: 15230, vip: false,
     colour: '#f2a51a', topic: '开店', intro: '选品、定价、上架、基础优化到第一批评价，新手卖家照着做就能起步。'},
    {id: 6, short: '客服话术', title: '客服话术与售后纠纷处理', teacher: '刘佳', lessons: 7, students: 5120, vip: false,
     colour: '#1a9bb5', topic: '客服', intro: '售前转化话术、催付技巧和售后纠纷的处理流程，降低退款率和差评率。'},
    {id: 7, short: '短视频带货', title: '短视频带货：拍摄、剪辑与投放', teacher: '赵一鸣', lessons: 11, students: 4388, vip: true,
     colour: '#d6457a', topic: '内容', intro: '手机就能拍的商品短视频，从脚本到剪辑再到投放，全流程实操。'},
    {id: 8, short: '私域运营', title: '私域运营：老客复购与社群玩法', teacher: '周明远', lessons: 10, students: 3902, vip: true,
     colour: '#4a6fa5', topic: '私域', intro: '会员体系、社群活动与复购提醒，把一次性买家变成长期客户。'}
  ];

  var services = [
    {id: 'decoration', name: '店铺装修', provider: '星河设计工作室', price: '¥1,999 起', unit: '每店', rating: 4.9,
     orders: 1268, colour: '#2f6fd6', icon: '装',
     features: ['首页 + 5 个详情页', 'PC 与手机端同步', '7 天内交付，两次免费修改']},
    {id: 'operation', name: '代运营', provider: '锐思电商服务', price: '¥4,800', unit: '每月', rating: 4.8,
     orders: 356, colour: '#23a26d', icon: '运',
     features: ['专属运营经理', '活动策划与报名', '每周数据报告']},
    {id: 'detail-design', name: '详情页设计', provider: '星河设计工作室', price: '¥399', unit: '每页', rating: 4.9,
     orders: 3420, colour: '#e4572e', icon: '详',
     features: ['卖点提炼与文案', '3 天交付', '源文件交付']},
    {id: 'ads', name: '直通车托管', provider: '点睛推广', price: '¥1,500', unit: '每月', rating: 4.7,
     orders: 812, colour: '#7b5cd6', icon: '推',
     features: ['关键词与人群优化', '日报实时可查', '投产比目标承诺']},
    {id: 'video', name: '商品短视频拍摄', provider: '光影视觉', price: '¥680', unit: '每条', rating: 4.8,
     orders: 1975, colour: '#d6457a', icon: '拍',
     features: ['专业棚拍', '30 秒主图视频', '含脚本与剪辑']},
    {id: 'customer-service', name: '客服外包', provider: '安心客服中心', price: '¥2,600', unit: '每月', rating: 4.6,
     orders: 640, colour: '#1a9bb5', icon: '客',
     features: ['早 8 点至晚 12 点在线', '售前售后全覆盖', '响应时间 30 秒内']}
  ];

  var goldItems = [
    {id: 'listing-30', name: '批量上架工具 使用 30 次', cost: 300, colour: '#23a26d', icon: '上', note: '有效期 90 天'},
    {id: 'data-pro-7', name: '店铺数据助手 高级版 7 天', cost: 500, colour: '#2f6fd6', icon: '数', note: '到期自动恢复普通版'},
    {id: 'image-pack', name: '图片批量处理 去水印包', cost: 200, colour: '#e4572e', icon: '图', note: '永久有效'},
    {id: 'vip-3', name: 'VIP 会员体验卡 3 天', cost: 800, colour: '#f2a51a', icon: 'V', note: '可叠加使用'},
    {id: 'course-ticket', name: '精品课程兑换券', cost: 600, colour: '#7b5cd6', icon: '课', note: '任选一门 VIP 课程'},
    {id: 'poster-100', name: '微商海报模板 100 套', cost: 150, colour: '#d6457a', icon: '海', note: '节日、上新、促销全覆盖'},
    {id: 'moments-month', name: '朋友圈定时发布 月卡', cost: 400, colour: '#1a9bb5', icon: '圈', note: '30 天内不限条数'},
    {id: 'reply-library', name: '客服话术库 行业版', cost: 120, colour: '#4a6fa5', icon: '话', note: '含 800 条常用话术'}
  ];

  // Everything the payment page can show, by the "item" of its query.
  var payItems = {
    'vip': {name: 'VIP 会员（季度）', price: '¥129.00', detail: '全部 VIP 课程免费学习，软件高级功能，专属客服。'},
    'vip-year': {name: 'VIP 会员（一年）', price: '¥399.00', detail: '全年 VIP 特权，另赠 1000 金币。'},
    'shop-data-pro': {name: '店铺数据助手 高级版（一年）', price: '¥98.00', detail: '竞品监控、自动日报、历史数据导出。'}
  };
  services.forEach(function (s) {
    payItems['service-' + s.id] = {name: s.name + '（' + s.provider + '）', price: s.price.replace(' 起', ''),
                                   detail: s.features.join('；') + '。'};
  });
  courses.forEach(function (c) {
    payItems['course-' + c.id] = {name: '课程：' + c.title, price: '¥49.00', detail: c.intro};
  });

  var announcements = [
    {date: '2026-12-01', type: '更新', title: 'Kavren工具箱 2.1.2 版本发布',
     text: '新增批量安装软件、下载暂停与继续；修复部分电脑开机启动失效的问题。建议所有用户更新到最新版本。'},
    {date: '2026-11-28', type: '活动', title: '双十二会员特惠：季度会员立减 30 元',
     text: '12 月 1 日至 12 月 12 日开通季度 VIP 会员立减 30 元，年度会员加赠 1000 金币。'},
    {date: '2026-11-20', type: '公告', title: '店铺数据助手接口调整通知',
     text: '因平台接口调整，店铺数据助手 1.1 及以下版本将于 12 月 15 日停止数据同步，请在软件列表中更新到 1.2 版本。'},
    {date: '2026-11-12', type: '活动', title: '每日在线满 2 小时送金币',
     text: '每天在线累计满 2 小时即可获得 10 金币，金币可在金币兑换页面兑换软件使用次数和课程。'},
    {date: '2026-11-03', type: '公告', title: '客服服务时间调整',
     text: '自 11 月起，在线客服服务时间调整为每天 8:30 至 23:00，节假日照常服务。'},
    {date: '2026-10-25', type: '更新', title: '订单打印助手 2.4 上线',
     text: '支持合并同一买家订单打印，新增 6 家快递公司的电子面单模板。'},
    {date: '2026-10-10', type: '公告', title: '关于防范冒充客服诈骗的提醒',
     text: 'Kavren 客服不会以任何理由要求您转账或提供银行卡密码，如有疑问请拨打官方客服电话核实。'}
  ];

  return {courses: courses, services: services, goldItems: goldItems, payItems: payItems, announcements: announcements};
})();
