#pragma once

namespace tintwell::app {

// Which of the main window's three sheets is on screen. At most one is: the setup sheet waits
// while About is shown, and the ink alert sheet waits while either of them is wanted.
enum class MainSheet { none, setup, about, inkAlert };

// The presentation rules of the main window's sheets, without any window.
//
// `showSetup` and `showInfo` are the window's two flags; the alert sheet is wanted while the
// model presents alerts and neither flag is set. The model-driven change handlers (needsSetup
// turning true opens setup, the link turning reachable closes it) compare with the last value
// they saw, so they never run for the first value. Only a dismissal by the user acknowledges
// the presented alerts; hiding the alert sheet for another sheet, or because its last row was
// silenced, does not.
class SheetCoordinator {
 public:
  struct ModelFacts {
    bool needsSetup = false;
    bool reachable = false;
    bool alertsPresented = false;
  };

  // The window's first appearance: records the model's values and opens setup when it is
  // needed. Later calls do nothing and give false; the first gives true (start monitoring).
  bool appear(const ModelFacts& facts);
  // After a model operation, in the deferred pass.
  void modelChanged(const ModelFacts& facts);

  // The metric grid's set-up action.
  void requestSetup() { showSetup_ = true; }
  // The setup sheet closed itself, was closed by the user or finished on a reachable link.
  void setupClosed() { showSetup_ = false; }
  void showAbout() { showInfo_ = true; }
  void aboutClosed() { showInfo_ = false; }
  // The user closed the alert sheet (OK, Escape, the window's close button). True when the
  // presented alerts are to be acknowledged: only while the sheet was really on screen.
  bool alertDismissedByUser();

  bool showSetup() const { return showSetup_; }
  bool showInfo() const { return showInfo_; }
  bool alertSheetWanted() const { return alertsPresented_ && !showSetup_ && !showInfo_; }

  // The sheet to show now; the window calls `presented` once it shows it.
  MainSheet wanted() const;
  void presented(MainSheet sheet) { shown_ = sheet; }
  MainSheet shown() const { return shown_; }

 private:
  bool appeared_ = false;
  bool showSetup_ = false;
  bool showInfo_ = false;
  bool alertsPresented_ = false;
  bool lastNeedsSetup_ = false;
  bool lastReachable_ = false;
  MainSheet shown_ = MainSheet::none;
};

}  // namespace tintwell::app
