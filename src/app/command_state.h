#pragma once
// The window's commands without the window: which command a letter key gives, and which
// commands are available now, derived from what the session has (a file chosen, a picture to
// save or print, a playback running). The window's actions and buttons follow this state; it
// is never read back from the widgets. Free of Qt, so that the rules are tested without a
// window.

#include <optional>

namespace tapestra::app {

enum class Command {
  File,          // O, button "File "
  Preview,       // button "GIFpv"
  Play,          // V, button "Play "
  Save,          // S, button "Save "
  Font,          // D, button "Font "
  Print,         // P, button "Print"
  Set,           // button "Set"
  Reset,         // button "Reset"
  Help,          // H
  Greeting,      // J
  ControlPanel,  // M: show or hide the control panel
  ScrollBars,    // B: show or hide the display area's scroll bars
  FullScreen,    // F
  Exit,          // X
  Sauce,         // I: the metadata record of the current file
  Record,        // R, and the display area's menu
  Gallery,       // G, and the display area's menu
  SceneView,     // W, and the display area's menu
};
inline constexpr int kCommandCount = int(Command::SceneView) + 1;

// The window's own messages for a command that its key cannot run now.
inline constexpr const char* kNoFileSelected = "No file selected.";
inline constexpr const char* kNoImageExisting = "No image existing.";

// The command of a typed character, already upper-cased (the window compares the character's
// upper case, so both cases act alike); none for a character no command has: the window beeps.
std::optional<Command> commandOfKey(char32_t upper);
// The letter key of a command, 0 for one that has only a button.
char keyOfCommand(Command command);

class CommandState {
 public:
  // File or GIFpv chose a file (true); Play found it missing (false).
  void setFileChosen(bool chosen) { fileChosen_ = chosen; }
  // The page picture is there to save and print: set at the end of every playback, cleared
  // when a playback starts and by the Font command.
  void setPictureDrawn(bool drawn) {
    pictureDrawn_ = drawn;
    scenePiece_ = false;
  }
  // Scene view drew the whole piece of a file the page cannot draw: it can be saved, not
  // printed.
  void setScenePiece(bool drawn) { scenePiece_ = drawn; }
  void setPlaying(bool playing) { playing_ = playing; }

  bool fileChosen() const { return fileChosen_; }
  bool scenePiece() const { return scenePiece_; }
  bool playing() const { return playing_; }

  // Whether the command can run now; its button and menu entry are enabled accordingly.
  bool available(Command command) const;
  // What the command's key says when the command is not available.
  const char* unavailableMessage(Command command) const;

 private:
  bool fileChosen_ = false;
  bool pictureDrawn_ = false;
  bool scenePiece_ = false;
  bool playing_ = false;
};

}  // namespace tapestra::app
