#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/lists/IndexPath.h"

namespace tk {

// The cells of a list: those showing an index path on screen, and those
// scrolled away, waiting in a queue per reuse identifier to be handed out
// again.
template <class Cell>
class CellPool {
  public:
    using Visible = std::map<IndexPath, std::shared_ptr<Cell>>;

    const Visible& visible() const { return visible_; }
    std::shared_ptr<Cell> cellAt(const IndexPath& ip) const {
        auto it = visible_.find(ip);
        return it == visible_.end() ? nullptr : it->second;
    }
    std::vector<std::shared_ptr<Cell>> cells() const {
        std::vector<std::shared_ptr<Cell>> out;
        for (auto& [ip, cell] : visible_)
            out.push_back(cell);
        return out;
    }
    std::vector<IndexPath> indexPaths() const {
        std::vector<IndexPath> out;
        for (auto& [ip, cell] : visible_)
            out.push_back(ip);
        return out;
    }
    void show(const IndexPath& ip, std::shared_ptr<Cell> cell) { visible_[ip] = std::move(cell); }

    // Takes the cell showing `ip` out of its parent and queues it; false
    // when no cell shows it.
    bool recycle(const IndexPath& ip) {
        auto it = visible_.find(ip);
        if (it == visible_.end())
            return false;
        auto cell = it->second;
        visible_.erase(it);
        cell->removeFromSuperview();
        queues_[cell->reuseIdentifier()].push_back(cell);
        return true;
    }

    // A waiting cell of the identifier, prepared for reuse, or null.
    std::shared_ptr<Cell> dequeue(const std::string& identifier) {
        auto& queue = queues_[identifier];
        if (queue.empty())
            return nullptr;
        auto cell = queue.back();
        queue.pop_back();
        cell->prepareForReuse();
        return cell;
    }

    // True only the first time an identifier turns out to have no cell
    // class, so the slip is logged once.
    bool firstMissFor(const std::string& identifier) {
        return missedIdentifiers_.insert(identifier).second;
    }

  private:
    Visible visible_;
    std::map<std::string, std::vector<std::shared_ptr<Cell>>> queues_;
    std::set<std::string> missedIdentifiers_;
};

}  // namespace tk
