// Shared worker of the service's pages: one event stream for every page of the browser. Each
// page announces itself through its port; the worker tells the service which pages are open on
// its stream and hands each script to the page it is meant for.
'use strict';

var pages = {}; // instance -> {port, page}
var stream = 0; // the stream's number, from its "hello" event
var source = null;

function post(url, body) {
  return fetch(url, {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)})
    .catch(function () {});
}

function announce(instance) {
  var entry = pages[instance];
  if (stream && entry) post('/api/page-open', {stream: stream, instance: instance, page: entry.page});
}

function connect() {
  source = new EventSource('/api/page-events?hub=1');
  source.addEventListener('hello', function (e) {
    // A new stream (also after the service restarted): the pages announce themselves again.
    stream = JSON.parse(e.data).stream;
    Object.keys(pages).forEach(announce);
  });
  source.addEventListener('run', function (e) {
    var message = JSON.parse(e.data);
    var entry = pages[message.instance];
    if (entry) entry.port.postMessage({type: 'run', id: message.id, script: message.script});
  });
  source.onerror = function () {
    stream = 0;
    // The browser retries by itself unless the service refused the stream.
    if (source.readyState === EventSource.CLOSED) {
      source = null;
      setTimeout(connect, 3000);
    }
  };
}

self.onconnect = function (e) {
  var port = e.ports[0];
  port.onmessage = function (m) {
    var message = m.data || {};
    if (message.type === 'open') {
      pages[message.instance] = {port: port, page: message.page};
      announce(message.instance);
    } else if (message.type === 'close') {
      delete pages[message.instance];
      post('/api/page-close', {instance: message.instance});
    }
  };
  port.start();
  if (!source) connect();
};
