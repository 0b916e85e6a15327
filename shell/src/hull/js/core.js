// The core of the script interface: the registry of callback functions, invoke, the conversion of file
// paths into addresses, and the object the event scripts build on.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || typeof internals.invoke === 'function') {
    return;
  }
  const postMessage = internals.postMessage;
  const getRandomValues = crypto.getRandomValues.bind(crypto);
  // Taken before any page script runs: a page that replaces Promise or its `then` does not get between
  // a call and its answer.
  const PromiseType = Promise;
  const then = Promise.prototype.then;
  const apply = Reflect.apply;

  // Callback identifiers are drawn from the secure random source, so one cannot be guessed from
  // another.
  const callbacks = new Map();

  function freshIdentifier() {
    const draw = new Uint32Array(1);
    do {
      getRandomValues(draw);
    } while (draw[0] === 0 || callbacks.has(draw[0]));
    return draw[0];
  }

  function transformCallback(callback, once) {
    const id = freshIdentifier();
    callbacks.set(id, { callback: callback, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Calls the function registered under `id` with `data`; a one-shot function is forgotten first.
  // Returns whether there was one.
  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (entry === undefined) {
      return false;
    }
    if (entry.once) {
      callbacks.delete(id);
    }
    if (typeof entry.callback === 'function') {
      entry.callback(data);
    }
    return true;
  }

  // Sends one command; the promise settles with the answer's value, or is rejected with the error
  // text. A call the native side dropped is never answered, so its promise never settles. The call
  // goes straight to the transport: there is no isolation frame in between.
  function invoke(cmd, args) {
    return new PromiseType(function (resolve, reject) {
      const callback = transformCallback(function (value) {
        unregisterCallback(error);
        resolve(value);
      }, true);
      const error = transformCallback(function (reason) {
        unregisterCallback(callback);
        reject(reason);
      }, true);
      const call = { cmd: cmd, callback: callback, error: error, payload: args === undefined ? {} : args };
      apply(then, postMessage(call), [
        function (answer) {
          if (answer === null || typeof answer !== 'object') {
            unregisterCallback(callback);
            unregisterCallback(error);
            return;
          }
          runCallback(answer.ok === true ? callback : error, answer.value);
        },
        function (failure) {
          unregisterCallback(callback);
          unregisterCallback(error);
          reject(failure);
        },
      ]);
    });
  }

  // An address under which the shell could serve a local file.
  function convertFileSrc(filePath, protocol) {
    const scheme = protocol === undefined ? 'asset' : protocol;
    return scheme + '://localhost/' + encodeURIComponent(filePath);
  }

  internals.transformCallback = transformCallback;
  internals.unregisterCallback = unregisterCallback;
  internals.runCallback = runCallback;
  internals.invoke = invoke;
  internals.convertFileSrc = convertFileSrc;

  // The event section's script fills this in with its listener bookkeeping.
  if (typeof internals.event !== 'object' || internals.event === null) {
    internals.event = {};
  }
})();
