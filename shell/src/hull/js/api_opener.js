// The opener's section of the script interface: window.__HULL__.opener.
(function () {
  'use strict';

  const internals = window.__HULL_INTERNALS__;
  const api = window.__HULL__;
  if (!internals || typeof api !== 'object' || api === null || api.opener) {
    return;
  }
  const invoke = internals.invoke;

  api.opener = Object.freeze({
    // Opens `url` with the desktop's default handler, or with the program `openWith` when given
    // (which the address check of this application always refuses).
    openUrl: function (url, openWith) {
      return invoke('plugin:opener|open_url', { url: url, with: openWith });
    },
    // Shows the file or files in the file manager; takes one path or a list of paths.
    revealItemInDir: function (paths) {
      return invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(paths) ? paths : [paths] });
    },
  });
})();
