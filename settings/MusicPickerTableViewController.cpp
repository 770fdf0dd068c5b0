/*
 * Fills a two-section table from the music manager: one fixed row for silence, then a row for each
 * song. Row counts and labels come from songNames(), while a choice indexes the manager's own
 * list, so both must keep the same order for a tapped title to select its song. Nothing is cached
 * here; the songs are read from the manager again whenever they are needed.
 */
#include "settings/MusicPickerTableViewController.h"

#include "audio/MusicManager.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/controls/Button.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

void MusicPickerTableViewController::viewDidLoad() {
    QGTableViewController::viewDidLoad();
    backButton()->setHidden(true);
    if (auto* nav = navigationController())
        nav->navigationBar().setTintColor(tk::Color::white());
}

void MusicPickerTableViewController::viewWillDisappear(bool animated) {
    QGTableViewController::viewWillDisappear(animated);
    // Only going back swishes; being covered by another screen is silent.
    if (isMovingFromParentViewController())
        QGSoundEngine::playSwishSound();
}

std::vector<std::string> MusicPickerTableViewController::songNames() const {
    std::vector<std::string> names;
    for (const auto& song : MusicManager::shared().sounds())
        names.push_back(song->title());
    return names;
}

int MusicPickerTableViewController::numberOfSectionsInTableView(tk::TableView&) {
    return kSectionCount;
}

int MusicPickerTableViewController::tableViewNumberOfRowsInSection(tk::TableView&, int section) {
    // The "No Music" row is there even when the catalogue is empty; with three songs the sections
    // hold 1 and 3 rows.
    return section == kNoMusicSection ? 1 : static_cast<int>(songNames().size());
}

void MusicPickerTableViewController::configureTableViewCell(tk::TableViewCell& cell, tk::TableView&,
                                                            const tk::IndexPath& indexPath) {
    cell.setBackgroundColor(tk::Color::clear());
    if (indexPath.section == kNoMusicSection) {
        cell.textLabel()->setText(tk::localized("No Music"));
        return;
    }
    auto names = songNames();
    auto row = static_cast<size_t>(indexPath.row);
    // The names are fetched anew, so a row counted earlier may lie past the end; its label is then
    // left as it was.
    if (row < names.size())
        cell.textLabel()->setText(names[row]);
}

void MusicPickerTableViewController::tableViewDidSelectRowAtIndexPath(
    tk::TableView& tableView, const tk::IndexPath& indexPath) {
    QGTableViewController::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
    auto& music = MusicManager::shared();
    if (indexPath.section == kNoMusicSection) {
        // A null song stands for no music; the return keeps this row from also picking the first
        // song.
        music.setCurrentSong(nullptr);
        return;
    }
    const auto& songs = music.sounds();
    auto row = static_cast<size_t>(indexPath.row);
    if (row < songs.size())
        music.setCurrentSong(songs[row]);
}
