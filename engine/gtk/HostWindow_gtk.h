#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "engine/HostWindow.h"

namespace nimbral {

// A GtkWindow holding one web view. Deletes itself when the GtkWindow is
// destroyed, after telling the engine (which closes the browser inside) and
// then the owner's closed callback.
class HostWindowGtk : public HostWindow {
 public:
  HostWindowGtk(const HostWindowOptions& options, std::function<void(WindowHandle)> on_destroy);

  WindowHandle GetHandle() const override;
  void SetTitle(const std::string& title) override;
  std::string GetTitle() const override;
  void Show() override;
  bool IsVisible() const override;
  void ShowPlaceholder() override;
  bool IsShowingPlaceholder() const override { return placeholder_ != nullptr; }
  void Close() override;
  void SetClosedCallback(std::function<void()> on_closed) override;
  void Activate(const std::string& activation_token) override;
  void SetToastSize(int width, int height) override;

  // Puts the browser's view into the window.
  void Attach(GtkWidget* view);

  static HostWindowGtk* FromHandle(WindowHandle handle);

 private:
  ~HostWindowGtk() override = default;
  static void OnDestroy(GtkWidget* widget, gpointer self);
  // The box the page goes into: the frame layout's slot or the window's box.
  GtkBox* ContentBox() const;
  void RemovePlaceholder();

  GtkWidget* window_;
  bool is_toast_;
  bool has_toast_size_ = false;
  GtkWidget* view_ = nullptr;         // the page, once attached
  GtkWidget* placeholder_ = nullptr;  // the stand-in while the first page loads
  std::function<void(WindowHandle)> on_destroy_;
  std::function<void()> on_closed_;
};

}  // namespace nimbral
