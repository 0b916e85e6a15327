// The path section's constants for page script: this platform's separators.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || internals.services.path) {
    return;
  }
  internals.services.path = Object.freeze({ sep: '/', delimiter: ':' });
})();
