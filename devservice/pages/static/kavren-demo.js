// Shared script of the service's pages. It defines every page function that the client calls
// (the pmw hooks and the global functions), reports each call to the service's page log,
// answers the client's questions from the page's current refusal flags, offers the demo
// switches that set those flags, and runs scripts that the service sends to the page.
//
// A page adds its own behaviour with KavrenDemo.on(name, handler) and reaches the client with
// KavrenDemo.cb(...) (CB_CustomFunction) and KavrenDemo.pm(name, ...); outside the client both
// only show what they would have called.
(function () {
  'use strict';

  // The page as the service names it: path and query without the leading slash.
  var page = (location.pathname + location.search).replace(/^\/+/, '');
  var pagePath = page.split('?')[0];
  var instance = Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
  var handlers = {};

  function post(url, body, keepalive) {
    try {
      return fetch(url, {
        method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body),
        keepalive: !!keepalive
      }).then(function (r) { return r.json(); }).catch(function () { return {ok: false}; });
    } catch (e) {
      return Promise.resolve({ok: false});
    }
  }

  function report(call, args, hasAnswer, answer) {
    var entry = {page: page, call: call, args: args};
    if (!hasAnswer) {
      // keepalive: the report survives the page being closed or replaced right after the call.
      post('/api/page-log', entry, true);
      return;
    }
    // A question's report is in the log before the client has the answer, so whatever the
    // client does next comes after it.
    entry.answer = answer;
    try {
      var xhr = new XMLHttpRequest();
      xhr.open('POST', '/api/page-log', false);
      xhr.setRequestHeader('Content-Type', 'application/json');
      xhr.send(JSON.stringify(entry));
    } catch (e) {
      post('/api/page-log', entry, true);
    }
  }

  // The flags as they are now; asked synchronously because the client waits for the answer.
  function currentFlags() {
    try {
      var xhr = new XMLHttpRequest();
      xhr.open('GET', '/api/page-flags?page=' + encodeURIComponent(page), false);
      xhr.send();
      if (xhr.status === 200) return JSON.parse(xhr.responseText);
    } catch (e) { /* no service: refuse nothing */ }
    return {refuseLeave: false, refuseClose: false, refuseDevTools: false};
  }

  function runHandler(name, args) {
    var handler = handlers[name];
    if (!handler) return undefined;
    try {
      return handler.apply(null, args);
    } catch (e) {
      if (window.console) console.error(name + ': ' + e);
      return undefined;
    }
  }

  // Texts: Base64 of UTF-8 both ways.
  function decode(b64) {
    try {
      var bytes = atob(String(b64));
      var array = new Uint8Array(bytes.length);
      for (var i = 0; i < bytes.length; ++i) array[i] = bytes.charCodeAt(i);
      return new TextDecoder('utf-8').decode(array);
    } catch (e) {
      return '';
    }
  }
  function encode(text) {
    var bytes = new TextEncoder().encode(String(text));
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) binary += String.fromCharCode(bytes[i]);
    return btoa(binary);
  }
  function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
      return {'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c];
    });
  }

  // ---- Toast and alert

  var toastTimer = 0;
  function toast(text) {
    var box = document.getElementById('kv-toast');
    if (!box) {
      box = document.createElement('div');
      box.id = 'kv-toast';
      box.className = 'kv-toast';
      document.body.appendChild(box);
    }
    box.textContent = text;
    box.style.opacity = '1';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { box.style.opacity = '0'; }, 2600);
  }

  // A small in-page message; buttons: [{text, primary, action}], the last closes by default.
  function alertBox(text, options) {
    options = options || {};
    var mask = document.createElement('div');
    mask.className = 'kv-mask';
    var box = document.createElement('div');
    box.className = 'kv-alert';
    box.innerHTML = '<header></header><div class="kv-alert-body"></div><footer></footer>';
    box.querySelector('header').textContent = options.title || '温馨提醒';
    box.querySelector('.kv-alert-body').textContent = text;
    var buttons = options.buttons || [{text: '确定', primary: true}];
    buttons.forEach(function (b) {
      var button = document.createElement('button');
      button.className = 'kv-btn' + (b.primary ? ' kv-primary' : '');
      button.textContent = b.text;
      button.onclick = function () {
        document.body.removeChild(mask);
        if (b.action) b.action();
      };
      box.querySelector('footer').appendChild(button);
    });
    mask.appendChild(box);
    document.body.appendChild(mask);
    return mask;
  }

  // ---- Reaching the client

  function describeCall(name, args) {
    return name + '(' + args.map(function (a) { return JSON.stringify(a); }).join(', ') + ')';
  }
  function cb() {
    var args = Array.prototype.slice.call(arguments);
    if (typeof window.CB_CustomFunction === 'function') return window.CB_CustomFunction.apply(window, args);
    toast('浏览器预览：' + describeCall('CB_CustomFunction', args));
    return undefined;
  }
  function pmCall(name) {
    var args = Array.prototype.slice.call(arguments, 1);
    if (typeof window.pm !== 'undefined' && typeof window.pm[name] === 'function') {
      return window.pm[name].apply(window.pm, args);
    }
    toast('浏览器预览：' + describeCall('pm.' + name, args));
    return undefined;
  }
  function insideClient() {
    return typeof window.CB_CustomFunction === 'function';
  }
  // Shows a page of the service in the overlay over the current page (relative path).
  function openOverlay(relPath) {
    if (!insideClient()) {
      window.open('/' + relPath, '_blank');
      return;
    }
    cb(relPath, 25, 0);
  }
  // Shows a page of the service in the client's modal web dialog.
  function openDialog(title, relPath, dx, dy) {
    var description = {
      title: title, url: location.origin + '/' + relPath,
      position: {x: 0, y: 0, dx: dx || 600, dy: dy || 400}
    };
    pmCall('CheckOnLine', encode(JSON.stringify(description)));
  }

  // ---- The demo user

  function phone() {
    var fromQuery = new URLSearchParams(location.search).get('phone');
    if (fromQuery) return fromQuery;
    try {
      return localStorage.getItem('kavren.phone') || '';
    } catch (e) {
      return '';
    }
  }
  function user() {
    return fetch('/api/user?phone=' + encodeURIComponent(phone()), {cache: 'no-store'})
      .then(function (r) { return r.json(); })
      .then(function (answer) { return answer.ok ? answer.user : null; })
      .catch(function () { return null; });
  }
  // Changes the balance by delta; resolves to the answer {ok, coins, message}.
  function changeCoins(delta) {
    return post('/api/user/coins', {phone: phone(), delta: delta});
  }
  // Shows the balance in the client's user panel.
  function showCoins(coins) {
    cb(Number(coins), 3, 4);
  }

  // ---- Page functions the client calls

  function question(name, args, flag) {
    runHandler(name, args);
    var answer = !currentFlags()[flag];
    if (!answer) toast(flag === 'refuseLeave' ? '本页已设置为拒绝离开（演示设置）'
                       : flag === 'refuseClose' ? '本页已设置为拒绝关闭（演示设置）'
                       : '本页已设置为禁止开发者工具（演示设置）');
    report('pmw.' + name, args, true, answer);
    return answer;
  }
  function notification(call, name) {
    return function () {
      var args = Array.prototype.slice.call(arguments);
      report(call, args, false);
      runHandler(name, args);
    };
  }

  window.pmw = {
    ToolbarTop_SelectIndexChanging: function (current, target) {
      return question('ToolbarTop_SelectIndexChanging', [current, target], 'refuseLeave');
    },
    FrmValidate_Closing: function (code) { return question('FrmValidate_Closing', [code], 'refuseClose'); },
    WebPage_Closing: function (code) { return question('WebPage_Closing', [code], 'refuseClose'); },
    DevTool_BeforeShow: function () { return question('DevTool_BeforeShow', [], 'refuseDevTools'); },
    FrmValidate_Closed: notification('pmw.FrmValidate_Closed', 'FrmValidate_Closed'),
    WebPage_Closed: notification('pmw.WebPage_Closed', 'WebPage_Closed'),
    ImgBtnRefresh_Click: notification('pmw.ImgBtnRefresh_Click', 'ImgBtnRefresh_Click'),
    ImgBtnVip_Click: notification('pmw.ImgBtnVip_Click', 'ImgBtnVip_Click')
  };
  ['showmain', 'AddScoreByOnline', 'uploadsoft', 'uploadSuccess', 'cancelLoad', 'errorMsg', 'bindSet', 'getInfo']
    .forEach(function (name) { window[name] = notification(name, name); });

  // What every page does unless it says otherwise.
  handlers.ImgBtnRefresh_Click = function () {
    // The user panel shows "..." until the page reports the balance.
    user().then(function (u) { if (u) showCoins(u.coins); });
  };
  handlers.ImgBtnVip_Click = function () { openOverlay('Pay/Index?item=vip'); };
  handlers.errorMsg = function (b64) {
    alertBox(decode(b64), {
      buttons: [
        {text: '查看解决方法', action: function () { window.open('/Help/Index', '_blank'); }},
        {text: '确定', primary: true}
      ]
    });
  };

  // ---- Demo switches

  function setFlag(flag, value) {
    var body = {page: pagePath};
    body[flag] = value;
    return post('/control/pages/flags', body);
  }
  function buildDemoSwitches() {
    var box = document.createElement('div');
    box.className = 'kv-demo';
    box.innerHTML =
      '<button type="button" title="演示设置">' +
      '<svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true"><path fill="currentColor" d="M8 5.2a2.8 2.8 0 1 0 0 ' +
      '5.6 2.8 2.8 0 0 0 0-5.6zm6.4 3.9-.1-2.2 1.5-1.2-1.6-2.7-1.8.6a6 6 0 0 0-1.9-1.1L10.2.6H6.9l-.4 1.9a6 6 0 0 0-1.9 ' +
      '1.1l-1.8-.6L1.2 5.7l1.5 1.2-.1 2.2-1.4 1.2 1.6 2.7 1.8-.6c.6.5 1.2.8 1.9 1.1l.4 1.9h3.2l.4-1.9c.7-.3 1.3-.6 ' +
      '1.9-1.1l1.8.6 1.6-2.7z"/></svg>演示设置</button>' +
      '<div class="kv-demo-panel kv-hidden">' +
      '<div class="kv-demo-title">本页对客户端的回答</div>' +
      '<label><input type="checkbox" data-flag="refuseLeave">拒绝离开本页</label>' +
      '<label><input type="checkbox" data-flag="refuseClose">拒绝关闭（对话框、浮层）</label>' +
      '<label><input type="checkbox" data-flag="refuseDevTools">禁止开发者工具</label>' +
      '</div>';
    var panel = box.querySelector('.kv-demo-panel');
    var inputs = box.querySelectorAll('input');
    box.querySelector('button').onclick = function () {
      var opening = panel.classList.contains('kv-hidden');
      panel.classList.toggle('kv-hidden');
      if (!opening) return;
      var flags = currentFlags();
      Array.prototype.forEach.call(inputs, function (input) { input.checked = !!flags[input.dataset.flag]; });
    };
    Array.prototype.forEach.call(inputs, function (input) {
      input.onchange = function () {
        setFlag(input.dataset.flag, input.checked).then(function (answer) {
          if (!answer.ok) toast('演示设置未保存：服务未响应');
        });
      };
    });
    document.body.appendChild(box);
  }

  // ---- Scripts sent by the service

  function describe(value) {
    if (value === undefined) return 'undefined';
    try {
      var text = JSON.stringify(value);
      return text === undefined ? String(value) : text;
    } catch (e) {
      return String(value);
    }
  }
  function runScript(message) {
    var result = {id: message.id, instance: instance, page: page};
    try {
      // Indirect eval: the script runs in the page's global scope.
      var value = (0, eval)(message.script);
      result.ok = true;
      result.result = describe(value);
    } catch (e) {
      result.ok = false;
      result.error = String(e && e.message ? e.name + ': ' + e.message : e);
    }
    post('/api/page-run-result', result);
  }
  function connectScripts() {
    // All pages of the browser share one stream through the hub worker: a browser keeps at
    // most six connections to one host, and a stream holds one for as long as it is open.
    if (typeof SharedWorker === 'function') {
      try {
        var worker = new SharedWorker('/static/kavren-hub.js', {name: 'kavren-hub'});
        var port = worker.port;
        port.onmessage = function (e) { if (e.data && e.data.type === 'run') runScript(e.data); };
        port.start();
        var open = function () { port.postMessage({type: 'open', instance: instance, page: page}); };
        open();
        window.addEventListener('pagehide', function () { port.postMessage({type: 'close', instance: instance}); });
        window.addEventListener('pageshow', function (e) { if (e.persisted) open(); });
        return;
      } catch (e) { /* fall back to a stream of the page's own */ }
    }
    if (typeof EventSource !== 'function') return;
    var source = new EventSource('/api/page-events?page=' + encodeURIComponent(page));
    source.addEventListener('run', function (e) { runScript(JSON.parse(e.data)); });
  }

  window.KavrenDemo = {
    report: report,
    page: page,
    pagePath: pagePath,
    on: function (name, handler) { handlers[name] = handler; },
    cb: cb,
    pm: pmCall,
    insideClient: insideClient,
    openOverlay: openOverlay,
    openDialog: openDialog,
    toast: toast,
    alert: alertBox,
    decode: decode,
    encode: encode,
    escape: escapeHtml,
    phone: phone,
    user: user,
    changeCoins: changeCoins,
    showCoins: showCoins,
    flags: currentFlags
  };

  function start() {
    // A page too small for the switches (the login page) says so before loading this script.
    if (!window.kavrenDemoWithoutSwitches) buildDemoSwitches();
    connectScripts();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
