// Reads fontconfig's configuration ahead of the toolkit. The first label cannot be laid out
// before fontconfig has read it, and connecting to the display needs no fonts: so while one
// exists, the configuration is read on a second thread as the toolkit starts, and joined
// when it goes, before the first widget is made. fontconfig keeps one configuration for the
// process and installs it atomically, so the toolkit finds it read. Where the toolkit reads
// no fontconfig, or no thread is to be had, this does nothing.
#pragma once

#include <thread>

class TFontConfigReader {
  public:
    TFontConfigReader();
    ~TFontConfigReader();
    TFontConfigReader(const TFontConfigReader&) = delete;
    TFontConfigReader& operator=(const TFontConfigReader&) = delete;

  private:
    std::thread thread_;
};
