// The shell marker and the internal bridge object. This runs first in every document, before any of
// the page's own script; the shell's other scripts hang their parts on the bridge object.
(function () {
  'use strict';

  // The marker is read-only. A document keeps it when the scripts run again, so it is defined once.
  if (!Object.prototype.hasOwnProperty.call(window, '__HULL_SHELL__')) {
    Object.defineProperty(window, '__HULL_SHELL__', {
      value: true,
      writable: false,
      enumerable: false,
      configurable: false,
    });
  }

  let internals = window.__HULL_INTERNALS__;
  if (typeof internals !== 'object' || internals === null) {
    internals = {};
    // Page script may use the bridge object but not swap it for another one.
    Object.defineProperty(window, '__HULL_INTERNALS__', {
      value: internals,
      writable: false,
      enumerable: false,
      configurable: false,
    });
  }

  // The container in which services keep their data for page script.
  if (typeof internals.services !== 'object' || internals.services === null) {
    internals.services = {};
  }
})();
