// The labels of the window and web view that show this document. The page's current-window handle
// takes its label from here; the native side decides permissions by the real caller, not by these.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  if (!internals || (typeof internals.metadata === 'object' && internals.metadata !== null)) {
    return;
  }
  internals.metadata = Object.freeze({
    currentWindow: Object.freeze({ label: __HULL_WINDOW_LABEL__ }),
    currentWebview: Object.freeze({ windowLabel: __HULL_WINDOW_LABEL__, label: __HULL_WEBVIEW_LABEL__ }),
  });
})();
