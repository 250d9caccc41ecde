// Before the game starts: the page's persistent storage (IndexedDB) is mounted and its
// copy of the save file put where the game reads it. Only "save" lives there; data/ is
// in memory, so a slow download never races the storage. The game's side, which stores
// the file again after every write, is in src/platform/media/web.cpp.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/storage';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('storage');
  FS.syncfs(true, function (error) {
    if (error) console.warn('vorlank: no stored save (' + error + ')');
    try {
      FS.writeFile('/save', FS.readFile(dir + '/save'));
    } catch (missing) {
      // First visit: the game makes a new save.
    }
    removeRunDependency('storage');
  });
});
