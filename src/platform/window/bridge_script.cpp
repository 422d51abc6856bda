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
  let receiver = null;

  Object.defineProperty(window, '__grainledgerReceive', {
    value: (batch) => {
      if (!receiver) return;
      for (const message of batch) {
        try {
          receiver(message);
        } catch (error) {
          console.error('The page failed on a message of the program:', error);
        }
      }
    },
    writable: false, configurable: false, enumerable: false,
  });

  function post(message) {
    if (!channel) throw new Error('The program is not reachable from this page');
    channel.postMessage(JSON.stringify(message));
  }

  function assetUrl(path) {
    return 'asset://localhost' +
        String(path).split('/').map((part) => encodeURIComponent(part)).join('/');
  }

  Object.defineProperty(window, 'grainledger', {
    value: Object.freeze({
      post,
      receive: (handler) => { receiver = typeof handler === 'function' ? handler : null; },
      assetUrl,
    }),
    writable: false, configurable: false, enumerable: true,
  });
})();
)JS";

}  // namespace

// Gives the text the shell injects at document start. Two names tie it to the program: the message
// handler grainledger, which post hands JSON strings, and __grainledgerReceive, which takes an
// array of messages and passes them on one at a time, so that one failing message does not stop
// the rest. Until the page calls receive with a function, incoming batches are dropped.
const std::string& bridge_script() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const std::string script = kScript;
  return script;
}

}  // namespace gl::window
