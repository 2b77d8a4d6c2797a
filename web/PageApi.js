// The page's programmable face, run before the program's own start-up code:
//   Quenlow.ready                      a promise, settled once the program is loaded
//   Quenlow.run(args, files[, dates])  runs `quenlow-cli args` in a fresh
//     in-memory folder holding `files` (names, "/" between folders, to
//     Uint8Arrays; `dates` gives a name's date in milliseconds since 1970)
//     and resolves to {status, stdout, stderr, files}, `files` holding every
//     file the command wrote, new or changed.
// Every rule lives in the compiled commands: this only lays out files and
// reads them back.
var Quenlow = (function () {
  var folder = '/run';
  var stdout = [];
  var stderr = [];
  var settle;
  var ready = new Promise(function (resolve, reject) { settle = {resolve: resolve, reject: reject}; });

  // No standard input (the browser would ask with a prompt); the two outputs
  // caught byte for byte.
  Module['stdin'] = function () { return null; };
  Module['stdout'] = function (byte) { if (byte !== null) stdout.push(byte); };
  Module['stderr'] = function (byte) { if (byte !== null) stderr.push(byte); };
  Module['onRuntimeInitialized'] = function () { settle.resolve(); };
  // A program that stopped (out of memory, say) is left as it was, mid-run:
  // no later command may run in it.
  var stopped = null;
  Module['onAbort'] = function (what) {
    stopped = new Error('quenlow: the program stopped (' + what + '); load the page again');
    settle.reject(stopped);
  };
  // The WebAssembly is in the page, as base64: compiled from there, never
  // fetched, so that the page asks for nothing, not even a data: address.
  Module['instantiateWasm'] = function (imports, receive) {
    WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).then(
      function (output) { receive(output['instance']); },
      function (error) { settle.reject(error); });
    return {};
  };

  function removeTree(path) {
    if (!FS.analyzePath(path).exists) return;
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var inside = path + '/' + name;
      if (FS.isDir(FS.stat(inside).mode)) removeTree(inside);
      else FS.unlink(inside);
    });
    FS.rmdir(path);
  }

  // Every file below `path`: its name relative to `base`, its date and bytes.
  function listFiles(path, base, into) {
    FS.readdir(path).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var inside = path + '/' + name;
      var status = FS.stat(inside);
      var relative = base === '' ? name : base + '/' + name;
      if (FS.isDir(status.mode)) listFiles(inside, relative, into);
      else if (FS.isFile(status.mode)) into[relative] = {date: status.mtime.getTime(), bytes: FS.readFile(inside)};
    });
    return into;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  function layOut(files, dates) {
    removeTree(folder);
    FS.mkdir(folder);
    Object.keys(files).forEach(function (name) {
      var parts = name.split('/');
      if (parts.some(function (part) { return part === '' || part === '.' || part === '..'; }))
        throw new Error('quenlow: not a file name inside the folder: ' + name);
      var path = folder;
      parts.slice(0, -1).forEach(function (part) {
        path += '/' + part;
        if (!FS.analyzePath(path).exists) FS.mkdir(path);
      });
      path += '/' + parts[parts.length - 1];
      FS.writeFile(path, files[name]);
      if (dates && dates[name] !== undefined) FS.utime(path, dates[name], dates[name]);
    });
  }

  function run(args, files, dates) {
    return ready.then(function () {
      if (stopped) throw stopped;
      layOut(files || {}, dates);
      var before = listFiles(folder, '', {});
      stdout = [];
      stderr = [];
      FS.chdir(folder);
      var status;
      var stack = stackSave();
      try {
        status = callMain(args.map(String));
        // What the C library still holds.
        _fflush(0);
      } finally {
        // callMain leaves the arguments on the stack.
        stackRestore(stack);
        FS.chdir('/');
      }
      var after = listFiles(folder, '', {});
      var written = {};
      Object.keys(after).forEach(function (name) {
        var old = before[name];
        if (!old || old.date !== after[name].date || !sameBytes(old.bytes, after[name].bytes))
          written[name] = after[name].bytes;
      });
      var text = new TextDecoder();
      return {status: status, stdout: text.decode(new Uint8Array(stdout)), stderr: text.decode(new Uint8Array(stderr)),
              files: written};
    });
  }

  return {ready: ready, run: run};
})();
