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
