// Runtime helpers that SDL's audio calls from its inline JavaScript; its
// own port would pull them in. The platform calls zimbleKeepRuntime once so
// that they are linked.
mergeInto(LibraryManager.library, {
  zimbleKeepRuntime__deps: ['$autoResumeAudioContext', '$dynCall'],
  zimbleKeepRuntime: function () {},

  // SDL's renderer asks whether the framebuffer is complete every time it
  // draws into a texture (a group fading as one). In the browser that
  // question waits until the GPU process has carried out everything queued
  // before it, several times a frame. A texture found complete stays so (SDL
  // never changes a target's storage), so each framebuffer asks once for
  // each texture attached to it; the binding and attachment are the page's
  // own records and cost no wait.
  emscripten_glCheckFramebufferStatus__deps: ['$GL'],
  emscripten_glCheckFramebufferStatus: function (target) {
    var framebuffer = GLctx.getParameter(0x8CA6 /* FRAMEBUFFER_BINDING */);
    if (!framebuffer)
      return GLctx.checkFramebufferStatus(target);
    var texture = GLctx.getFramebufferAttachmentParameter(target, 0x8CE0 /* COLOR_ATTACHMENT0 */,
                                                          0x8CD1 /* ATTACHMENT_OBJECT_NAME */);
    var complete = GL.zimbleComplete = GL.zimbleComplete || new WeakMap();
    var seen = complete.get(framebuffer);
    if (texture && seen && seen.has(texture))
      return 0x8CD5 /* FRAMEBUFFER_COMPLETE */;
    var status = GLctx.checkFramebufferStatus(target);
    if (texture && status === 0x8CD5) {
      if (!seen)
        complete.set(framebuffer, seen = new WeakSet());
      seen.add(texture);
    }
    return status;
  },
});
