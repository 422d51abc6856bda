// The page side of the bridge, as JavaScript installed at document start.
#include "platform/window/bridge.h"

namespace gl::window {

namespace {

// Kept free of the page's globals: everything hangs off one frozen object.
constexpr const char* kScript = R"JS((() => {
  'use strict';
  if (window.grainledger) return;
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers.grainledger;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  function send(kind, name, args) {
    return new Promise((resolve, reject) => {
      if (!channel) {
        reject('The program is not reachable from this page');
        return;
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(JSON.stringify({ id, kind, name, args: args === undefined ? {} : args }));
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  }

  function deliver(message) {
    if (message.type === 'answer') {
      const waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (message.ok) waiting.resolve(message.value);
      else waiting.reject(message.error);
    } else if (message.type === 'event') {
      const handlers = listeners.get(message.event);
      if (!handlers) return;
      for (const handler of Array.from(handlers)) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error('Event handler failed:', error);
        }
      }
    }
  }

  Object.defineProperty(window, '__grainledgerReceive', {
    value: (batch) => { for (const message of batch) deliver(message); },
    writable: false, configurable: false, enumerable: false,
  });

  function listen(event, handler) {
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, handlers = new Set());
    const entry = (e) => handler(e);
    handlers.add(entry);
    return () => { handlers.delete(entry); };
  }

  function assetUrl(path) {
    return 'asset://localhost' +
        String(path).split('/').map((part) => encodeURIComponent(part)).join('/');
  }

  const shell = Object.freeze({
    openDialog: (options) => send('shell', 'open_dialog', options || {}),
    saveDialog: (options) => send('shell', 'save_dialog', options || {}),
    ask: (message, options) => send('shell', 'ask', Object.assign({}, options, { message: String(message) })),
    confirm: (message, options) => send('shell', 'confirm', Object.assign({}, options, { message: String(message) })),
    message: (message, options) => send('shell', 'message', Object.assign({}, options, { message: String(message) })),
    openUrl: (url) => send('shell', 'open_url', { url: String(url) }),
    revealPath: (path) => send('shell', 'reveal_path', { path: String(path) }),
    setTitle: (title) => send('shell', 'set_title', { title: String(title) }),
    assetUrl,
  });

  Object.defineProperty(window, 'grainledger', {
    value: Object.freeze({
      invoke: (name, args) => send('invoke', String(name), args),
      listen,
      shell,
    }),
    writable: false, configurable: false, enumerable: true,
  });
})();
)JS";

}  // namespace

const std::string& bridge_script() {
  static const std::string script = kScript;
  return script;
}

}  // namespace gl::window
