// The command transport: __HULL_INTERNALS__.postMessage(call) carries one call to the native side
// through the web view's script message handler and resolves with the answer, {ok, value}. The
// handler's name comes from the native side's table at build time (__HULL_HANDLER_NAME__).
//
// The posted text is one JSON object: cmd, callback, error, the invocation key of this run, and either
// payload (the arguments as JSON) or bytes (a raw byte payload, base64). When the native side drops a
// call it never replies; the web view then settles the post with undefined, and so does this.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || Object.prototype.hasOwnProperty.call(internals, 'postMessage')) {
    return;
  }

  // The key lives only in this closure: page script can send through the transport but cannot read
  // the key, and without it a message of its own making is dropped.
  const invokeKey = __HULL_INVOKE_KEY__;

  // Taken before any page script runs, so a page that later replaces these globals cannot watch the
  // posted text (which holds the key) nor break the transport.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const apply = Reflect.apply;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const fromCharCode = String.fromCharCode;
  const objectTag = Function.prototype.call.bind(Object.prototype.toString);
  const toBase64Text = window.btoa.bind(window);
  const PromiseType = Promise;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers ? handlers[__HULL_HANDLER_NAME__] : undefined;
  const post = handler ? handler.postMessage : undefined;

  function isByte(value) {
    return Number.isInteger(value) && value >= 0 && value <= 255;
  }

  // The bytes of a raw byte payload, or null when the payload is JSON arguments. An ArrayBuffer, a
  // typed array or view, and an array whose items are all byte values go as bytes.
  function payloadBytes(payload) {
    if (objectTag(payload) === '[object ArrayBuffer]') {
      return new Uint8Array(payload);
    }
    if (isView(payload)) {
      return new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    }
    if (isArray(payload)) {
      for (let i = 0; i < payload.length; i += 1) {
        if (!isByte(payload[i])) {
          return null;
        }
      }
      return Uint8Array.from(payload);
    }
    return null;
  }

  function base64(bytes) {
    // In slices, since a function call takes only so many arguments.
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += apply(fromCharCode, null, bytes.subarray(i, i + 0x8000));
    }
    return toBase64Text(binary);
  }

  function encode(call) {
    const bytes = payloadBytes(call.payload);
    // Object literals only: assigning members one by one would run setters a page may have put on
    // Object.prototype, and those would see the key.
    if (bytes !== null) {
      return stringify({
        cmd: call.cmd,
        callback: call.callback,
        error: call.error,
        key: invokeKey,
        bytes: base64(bytes),
      });
    }
    return stringify({
      cmd: call.cmd,
      callback: call.callback,
      error: call.error,
      key: invokeKey,
      payload: call.payload === undefined ? {} : call.payload,
    });
  }

  function postMessage(call) {
    return new PromiseType(function (resolve, reject) {
      if (typeof post !== 'function') {
        reject(new Error('the hull command transport is not available in this document'));
        return;
      }
      let text;
      try {
        text = encode(call);
      } catch (failure) {
        // Arguments JSON cannot hold (a cycle, a BigInt) fail here, in page script.
        reject(failure);
        return;
      }
      apply(post, handler, [text]).then(function (reply) {
        try {
          resolve(typeof reply === 'string' ? parse(reply) : undefined);
        } catch (failure) {
          reject(failure);
        }
      }, reject);
    });
  }

  Object.defineProperty(internals, 'postMessage', {
    value: postMessage,
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
