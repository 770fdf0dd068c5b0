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

  // The web views' pages (BrowserPageHost): one sandboxed <iframe> each,
  // over the canvas, by number.
  $zimblePages__deps: ['$stringToNewUTF8'],
  $zimblePages: {
    frames: {},
    // Runs inside each page (as the source of a function): a tap on a link
    // goes to the app instead of navigating, a link to a place on the page
    // scrolls there, any other tap is handed back as a point of the page;
    // the page's title, read by the browser, goes to the app once the page
    // is read.
    script: function (parentOrigin) {
      function post(message) { parent.postMessage(message, parentOrigin); }
      addEventListener('DOMContentLoaded', function () {
        post({ zimble: 'title', title: document.title });
      });
      // One finger that pulls the page down from its top (the page scrolled
      // to its top, the stroke going down before it goes across) pulls what
      // holds the page, a sheet: its stroke goes to the app as it goes.
      var pull = null;
      function pullTouch(event) {
        for (var i = 0; pull && i < event.changedTouches.length; ++i)
          if (event.changedTouches[i].identifier === pull.id) return event.changedTouches[i];
        return null;
      }
      function pullEnds(phase, touch) {
        if (pull && pull.pulling) post({ zimble: 'pull', phase: phase, x: touch.clientX, y: touch.clientY });
        pull = null;
      }
      addEventListener('touchstart', function (event) {
        if (pull) pullEnds('cancelled', { clientX: pull.x, clientY: pull.y });  // a second finger
        var touch = event.touches[0];
        if (event.touches.length === 1 && scrollY <= 0)
          pull = { id: touch.identifier, x: touch.clientX, y: touch.clientY, pulling: false };
      }, { capture: true, passive: true });
      addEventListener('touchmove', function (event) {
        var touch = pullTouch(event);
        if (!touch) return;
        var dx = touch.clientX - pull.x, dy = touch.clientY - pull.y;
        if (!pull.pulling) {
          if (Math.abs(dx) < 8 && Math.abs(dy) < 8) return;
          if (dy < Math.abs(dx) || scrollY > 0) { pull = null; return; }
          pull.pulling = true;
          post({ zimble: 'pull', phase: 'began', x: pull.x, y: pull.y });
        }
        if (event.cancelable) event.preventDefault();
        post({ zimble: 'pull', phase: 'moved', x: touch.clientX, y: touch.clientY });
      }, { capture: true, passive: false });
      addEventListener('touchend', function (event) {
        var touch = pullTouch(event);
        if (touch) pullEnds('ended', touch);
      }, true);
      addEventListener('touchcancel', function (event) {
        var touch = pullTouch(event);
        if (touch) pullEnds('cancelled', touch);
      }, true);
      addEventListener('click', function (event) {
        var link = event.target && event.target.closest ? event.target.closest('a[href], area[href]') : null;
        if (!link) {
          post({ zimble: 'tap', x: event.clientX, y: event.clientY });
          return;
        }
        event.preventDefault();
        var written = link.getAttribute('href');
        if (written.charAt(0) === '#') {
          var name = decodeURIComponent(written.slice(1));
          var place = document.getElementById(name) || document.getElementsByName(name)[0];
          if (place) place.scrollIntoView();
          return;
        }
        try {
          post({ zimble: 'link', href: new URL(written, document.baseURI).href });
        } catch (error) {
          // Not an address: nothing to follow.
        }
      }, true);
    },
    escape: function (text) {
      return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    },
    // Only a message from one of our frames' own window is read, and only
    // in the shapes our script sends; the page's own scripts can send
    // the same, so what they say is no more than a tap would be.
    listen: function () {
      var pullPhases = ['began', 'moved', 'ended', 'cancelled'];
      window.addEventListener('message', function (event) {
        var data = event.data;
        if (!event.source || !data || typeof data !== 'object') return;
        for (var id in zimblePages.frames) {
          var page = zimblePages.frames[id];
          if (!page.frame || page.frame.contentWindow !== event.source) continue;
          if (data.zimble === 'link' && typeof data.href === 'string' && data.href.length <= 8192) {
            var text = stringToNewUTF8(data.href);
            Module['_zimblePageLink'](Number(id), text);
            _free(text);
          } else if (data.zimble === 'tap' && isFinite(data.x) && isFinite(data.y) && page.cssPerPoint > 0) {
            Module['_zimblePageTapped'](Number(id), data.x / page.cssPerPoint, data.y / page.cssPerPoint);
          } else if (data.zimble === 'pull' && pullPhases.indexOf(data.phase) >= 0 && isFinite(data.x) &&
                     isFinite(data.y) && page.cssPerPoint > 0) {
            Module['_zimblePagePulled'](Number(id), pullPhases.indexOf(data.phase), data.x / page.cssPerPoint,
                                        data.y / page.cssPerPoint);
          } else if (data.zimble === 'title' && typeof data.title === 'string' && data.title.length <= 1024) {
            var title = stringToNewUTF8(data.title);
            Module['_zimblePageTitled'](Number(id), title);
            _free(title);
          }
          return;
        }
      });
      zimblePages.listen = function () {};
    },
  },

  // A frame of its own for each page: a new frame's first document takes no
  // place in the window's history (a document put in an old one would, and
  // the browser's back would go back in the frame rather than in the app).
  $zimblePageFrame__deps: ['$zimblePages'],
  $zimblePageFrame: function (id, page, srcdoc) {
    var frame = document.createElement('iframe');
    // Scripts, and nothing else: no origin, no top navigation, no popups,
    // no forms, no downloads.
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.setAttribute('referrerpolicy', 'no-referrer');
    frame.setAttribute('title', 'Page');
    frame.style.cssText = page.frame ? page.frame.style.cssText :
      'position:fixed;left:0;top:0;width:0;height:0;border:0;margin:0;padding:0;' +
      'visibility:hidden;background:transparent;z-index:1;touch-action:auto';
    var loaded = false;
    var historyLength = 0;
    frame.addEventListener('load', function () {
      if (page.frame !== frame) return;
      if (!loaded) {
        loaded = true;
        historyLength = history.length;
        if (srcdoc !== null) Module['_zimblePageLoaded'](id);
        return;
      }
      // The page navigated itself (a script, a refresh): what it went to
      // is not ours to show, and our script is not in it. Where that added
      // an entry to the window's history, it is stepped back over, so the
      // next back still goes back in the app.
      console.log('zimble: a page that navigated by itself was emptied');
      var added = history.length > historyLength;
      zimblePageFrame(id, page, null);
      if (added) history.back();
    });
    frame.srcdoc = srcdoc === null ? '<!doctype html><title></title>' : srcdoc;
    if (page.frame) page.frame.replaceWith(frame);
    else document.body.appendChild(frame);
    page.frame = frame;
  },

  zimblePageCreate__deps: ['$zimblePages'],
  zimblePageCreate: function (id) {
    zimblePages.listen();
    zimblePages.frames[id] = { frame: null, cssPerPoint: 0 };
  },

  zimblePageLoad__deps: ['$zimblePages', '$zimblePageFrame'],
  zimblePageLoad: function (id, html, base, scrolls) {
    var page = zimblePages.frames[id];
    if (!page) return;
    var origin = location.origin === 'null' ? '*' : location.origin;
    var head = '<base href="' + zimblePages.escape(UTF8ToString(base)) + '">' +
      '<script>(' + zimblePages.script.toString() + ')(' + JSON.stringify(origin) + ');</scr' + 'ipt>' +
      (scrolls ? '' : '<style>html, body { overflow: hidden; }</style>');
    var text = UTF8ToString(html);
    // After the doctype, which must come first for the page to be read in
    // standards mode.
    var doctype = /^\s*<!doctype[^>]*>/i.exec(text);
    var at = doctype ? doctype[0].length : 0;
    zimblePageFrame(id, page, text.slice(0, at) + head + text.slice(at));
  },

  // values: the screen's width in points, the frame, the clip (x, y, w, h),
  // the radii of the clip's corners (clockwise from the top left), then
  // `holes` rectangles under the app's views, each with its corner radius,
  // all in window points.
  zimblePagePlace__deps: ['$zimblePages'],
  zimblePagePlace: function (id, values, holes) {
    var page = zimblePages.frames[id];
    if (!page || !page.frame) return;
    var v = function (i) { return HEAPF64[(values >> 3) + i]; };
    var canvas = Module['canvas'].getBoundingClientRect();
    var k = canvas.width / v(0);
    page.cssPerPoint = k;
    var x = v(1), y = v(2), w = v(3), h = v(4), style = page.frame.style;
    style.left = canvas.left + x * k + 'px';
    style.top = canvas.top + y * k + 'px';
    style.width = w * k + 'px';
    style.height = h * k + 'px';
    var shows = v(7) > 0 && v(8) > 0;
    style.visibility = shows ? 'visible' : 'hidden';
    // The part shown, less the holes, in the frame's own CSS pixels: the
    // frame is cut to the rounded corners of the sheet or box that holds it,
    // not only to its own, and a round button over it makes a round hole.
    // The box at values[i] with corners of radii r (clockwise from the top left).
    var roundedRect = function (i, r) {
      var rx = (v(i) - x) * k, ry = (v(i + 1) - y) * k, rw = v(i + 2) * k, rh = v(i + 3) * k;
      r = r.map(function (radius) { return Math.min(radius * k, rw / 2, rh / 2); });
      var arc = function (radius, dx, dy) {
        return radius > 0 ? 'a' + radius + ' ' + radius + ' 0 0 1 ' + dx * radius + ' ' + dy * radius : '';
      };
      return 'M' + (rx + r[0]) + ' ' + ry + 'h' + (rw - r[0] - r[1]) + arc(r[1], 1, 1) +
        'v' + (rh - r[1] - r[2]) + arc(r[2], -1, 1) + 'h' + -(rw - r[2] - r[3]) + arc(r[3], -1, -1) +
        'v' + -(rh - r[3] - r[0]) + arc(r[0], 1, -1) + 'z';
    };
    var whole = v(5) === x && v(6) === y && v(7) === w && v(8) === h;
    var rounded = v(9) > 0 || v(10) > 0 || v(11) > 0 || v(12) > 0;
    var path = whole && holes === 0 && !rounded ? '' : roundedRect(5, [v(9), v(10), v(11), v(12)]);
    for (var i = 0, at = 13; i < holes; ++i, at += 5) path += roundedRect(at, [v(at + 4), v(at + 4), v(at + 4), v(at + 4)]);
    style.clipPath = shows && path ? 'path(evenodd, "' + path + '")' : 'none';
  },

  zimblePageRemove__deps: ['$zimblePages'],
  zimblePageRemove: function (id) {
    var page = zimblePages.frames[id];
    if (!page) return;
    if (page.frame) page.frame.remove();
    delete zimblePages.frames[id];
  },
});
