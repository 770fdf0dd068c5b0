// The spoken numbers and the songs (later.js and its data), loaded once.
// `done` runs once the script has run (or failed to load): its data is
// then on its way, and an app not yet started waits for it.
Module['zimbleLoadLater'] = function (done) {
  var loaded = Module['zimbleLater'];
  if (!loaded) {
    loaded = Module['zimbleLater'] = new Promise(function (resolve) {
      var script = document.createElement('script');
      script.src = locateFile('later.js');
      script.onload = script.onerror = resolve;
      document.body.appendChild(script);
    });
  }
  if (done)
    loaded.then(done);
};

// Runs before the app starts: the app's data folder is kept in the page's
// IndexedDB, and the app starts only once what was stored there is loaded.
// With music on the songs are needed at once: the app waits for them too.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('zimble-data');
  FS.syncfs(true, function (error) {
    if (error)
      console.warn('zimble: stored settings could not be read', error);
    var settings = {};
    try {
      settings = JSON.parse(FS.readFile('/data/settings.json', {encoding: 'utf8'}));
    } catch (e) {
      // None stored yet (a first visit), or unreadable: the app's defaults.
    }
    if (settings.playMusic && settings.playMusic.value === true) {
      addRunDependency('zimble-later');
      Module['zimbleLoadLater'](function () { removeRunDependency('zimble-later'); });
    }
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
