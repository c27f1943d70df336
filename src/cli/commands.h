#pragma once
// The subcommands of tapestra-cli. Each takes the arguments after its name and returns the
// process exit status: 0 success, 1 failure of the work, 2 bad arguments.

#include <string>
#include <vector>

namespace tapestra::cli {

using Args = std::vector<std::string>;

int runPlay(const Args& args);     // play FILE [options]
int runGifInfo(const Args& args);  // gif-info FILE.gif
int runGifDraw(const Args& args);  // gif-draw FILE.gif OUT.bmp [--size WxH]
int runPrint(const Args& args);    // print FILE.ans --pdf OUT.pdf [options]

}  // namespace tapestra::cli
