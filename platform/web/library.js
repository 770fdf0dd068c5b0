// Runtime helpers that SDL's audio calls from its inline JavaScript; its
// own port would pull them in. The platform calls zimbleKeepRuntime once so
// that they are linked.
mergeInto(LibraryManager.library, {
  zimbleKeepRuntime__deps: ['$autoResumeAudioContext', '$dynCall'],
  zimbleKeepRuntime: function () {},
});
