#pragma once
// The main window's own texts: its caption, its questions and messages, the help (H) and the
// greeting (J).

#include <QString>

namespace tapestra::app {

inline constexpr const char* kProgramTitle = " Tapestra 1.0";
inline constexpr const char* kCloseQuestion = " Close program ? ";
inline constexpr const char* kPreviewTitle =
    "Open ANSI file - Select and show GIF file !!!!!!!!!!!!";
// The MIME name Qt's clipboard knows the GIF unit's clipboard format "GIF Image" by.
inline constexpr const char* kGifClipboardMime = "image/gif";

// modeLabel while a recording plays.
inline constexpr const char* kModeRecord = " Mode: REC ";

// The setting of the display area's menu that plays a file's metadata record as text too.
inline constexpr const char* kPlayAllBytesText = "Draw the bytes after the end-of-file marker";
// The setting of the display area's menu that makes the window one like any other: resizable,
// not on top, left where it is by Play.
inline constexpr const char* kOrdinaryWindowText = "Behave as an ordinary window";

// The setting of the display area's menu, and its key, that shows the canvas picture.
inline constexpr const char* kSceneViewText = "Scene view";
inline constexpr char kSceneViewKey = 'W';
// Said the first time Play meets a file the page cannot draw (BIN, XBin, ...).
inline constexpr const char* kSceneOnlyText =
    "The page draws ANSI only: this file is played in Scene view.";

// The lines of the help text that describe one command each.
inline constexpr const char* kHelpControlPanel = " M = Show/hide menue ";
inline constexpr const char* kHelpScrollBars = " B = Show/hide scrollbars ";
inline constexpr const char* kHelpFullScreen = " F = De/activate Fullscreen ";
inline constexpr const char* kHelpFile = " O = Open ANSI file ";
inline constexpr const char* kHelpPlay = " V = View ANSI file ";
inline constexpr const char* kHelpSave = " S = Save image";
inline constexpr const char* kHelpPrint = " P = Print Image ";
inline constexpr const char* kHelpFont = " D = Font dialog ";
inline constexpr const char* kHelpExit = " X = Exit ";
inline constexpr const char* kHelpSauce = " I = Show the SAUCE record of the file ";

// Help (H) and greeting (J), lines separated by CR.
QString helpText();
QString greetingText();

}  // namespace tapestra::app
