// Before the game starts: the page's persistent storage (IndexedDB) is mounted and its
// copy of the save file put where the game reads it. Only "save" lives there; data/ is
// written by the page as it arrives. The game's side, which stores the file again after
// every write, is in src/platform/media/web/page.cpp. A browser without IndexedDB (or one
// that refuses it, as some private windows do) plays on with a save that lasts as long as
// the page; Module.vorlankNoStorage tells the page to say so.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/storage';
  FS.mkdir(dir);
  var noStorage = function (why) {
    Module.vorlankNoStorage = why;
    if (Module.vorlankStorageLost) Module.vorlankStorageLost(why);
  };
  var available = false;
  try {
    available = typeof indexedDB == 'object' && indexedDB !== null;
  } catch (denied) {
    // Reading indexedDB itself throws where storage is blocked.
  }
  if (!available) {
    noStorage('this browser offers no IndexedDB');
    return;
  }
  FS.mount(IDBFS, {}, dir);
  addRunDependency('storage');
  FS.syncfs(true, function (error) {
    if (error) {
      noStorage('the browser refused its storage (' + error + ')');
    } else {
      try {
        FS.writeFile('/save', FS.readFile(dir + '/save'));
      } catch (missing) {
        // First visit: the game makes a new save.
      }
    }
    removeRunDependency('storage');
  });
});
