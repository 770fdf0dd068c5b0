// Runs before the app starts: the app's data folder is kept in the page's
// IndexedDB, and the app starts only once what was stored there is loaded.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('zimble-data');
  FS.syncfs(true, function (error) {
    if (error)
      console.warn('zimble: stored settings could not be read', error);
    removeRunDependency('zimble-data');
  });
});

// The app's automation for the page's own scripts (see BrowserAutomation.h).
Module['zimble'] = {
  tree: function () {
    var text = Module['_zimbleViewTree']();
    var tree = JSON.parse(UTF8ToString(text));
    _free(text);
    return tree;
  },
  set: function (key, type, text) {
    return !!ccall('zimbleSetSetting', 'number', ['string', 'string', 'string'],
                   [key, type, String(text)]);
  },
  get: function (key, type) {
    var text = ccall('zimbleGetSetting', 'number', ['string', 'string'], [key, type]);
    var value = JSON.parse(UTF8ToString(text));
    _free(text);
    return value;
  },
};
