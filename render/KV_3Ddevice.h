#pragma once
// The OpenGL device of the window: binds the GL entry-point table, sets the
// pixel format of the window's device context, creates the rendering context
// and makes it current. One exists, from start-up until exit.

#include <cstdint>

#include "platform/WinGL.h"

class KV_3Ddevice {
 public:
  // Thrown by value from the constructor.
  enum EError {
    kBindingFailed = 0,      // the OpenGL libraries or core entry points are missing
    kPixelFormatFailed = 1,  // no suitable pixel format could be set
  };

  // Binds OpenGL (both stages) around creating a context on `dc`; throws
  // EError. The rendering context is current on the calling thread after.
  explicit KV_3Ddevice(HDC dc);
  KV_3Ddevice(const KV_3Ddevice&) = delete;
  KV_3Ddevice& operator=(const KV_3Ddevice&) = delete;

  // Leaves the thread without a current context and deletes the rendering
  // context. The owner calls it before deleting the device; a second call
  // does nothing.
  void release();
  // Presents the back buffer, once per frame.
  void swapBuffers();

  int32_t colorBits = 0;  // bits per pixel of the desktop at creation
  int32_t highColor = 0;  // boolean: colorBits > 8
  HGLRC hglrc = nullptr;  // owned: deleted by release()
  HDC hdc = nullptr;      // not owned: the window's device context

 private:
  bool setPixelFormat();
};

// The device of the show; the application creates and deletes it.
extern KV_3Ddevice* renderDevice;  // owned by the application
