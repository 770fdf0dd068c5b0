#pragma once

#include <string>

// One song of the background-music catalogue.
class Music {
  public:
    Music(std::string title, std::string subTitle, std::string fileName)
        : title_(std::move(title)),
          subTitle_(std::move(subTitle)),
          fileName_(std::move(fileName)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& subTitle() const { return subTitle_; }
    void setSubTitle(std::string subTitle) { subTitle_ = std::move(subTitle); }
    // The resource file, with its extension; also what "savedSongName" holds.
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string fileName) { fileName_ = std::move(fileName); }

  private:
    std::string title_;
    std::string subTitle_;
    std::string fileName_;
};
