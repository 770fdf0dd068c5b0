// The layout constraint solver.
//   Expr, System, UnionFind   linear expressions, one-at-a-time elimination,
//                             the groups of unknowns
//   the engine                activation, intrinsic sizes, safe areas, solve()
//   Solver                    one pass: unknowns, equations, each group
//                             solved and its views moved
#include "toolkit/lists/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "toolkit/controls/IntrinsicContentSize.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

namespace tk {

namespace {

// A coefficient smaller than this counts as zero, so rounding left over from elimination is not
// taken for a real term.
constexpr double kEpsilon = 1e-9;
// Constants within this of each other are the same layout.
constexpr double kTolerance = 1e-6;

// The values are part of the numbering of unknowns, view * 4 + axis * 2 + kind: x, width, y,
// height are 0 to 3 within a view, and the height of view 2 is 8 + 2 + 1 = 11.
enum Axis { kX = 0, kY = 1 };
enum Kind { kPosition = 0, kSize = 1 };

Axis axisOf(LayoutAttribute a) {
    switch (a) {
        case LayoutAttribute::Top:
        case LayoutAttribute::Bottom:
        case LayoutAttribute::Height:
        case LayoutAttribute::CenterY:
            return kY;
        default:
            return kX;
    }
}

// The frame a view has before its transform, in its superview's space.
Rect untransformedFrame(const View& v) {
    Size s = v.bounds().size;
    Point anchor = v.layer().anchorPoint();
    Point c = v.center();
    // The centre is where the anchor point lies: with anchor 0.5, centre 100 and width 40 the left
    // edge is 100 - 20 = 80. moveViews does the reverse.
    return {c.x - anchor.x * s.width, c.y - anchor.y * s.height, s.width, s.height};
}

double component(const Rect& r, Axis axis, Kind kind) {
    if (kind == kPosition)
        return axis == kX ? r.x() : r.y();
    return axis == kX ? r.width() : r.height();
}

const View* rootOf(const View* v) {
    while (v->superview())
        v = v->superview();
    return v;
}

// A linear expression over the unknowns.
struct Expr {
    // Coefficient by number of the unknown. Terms that cancel stay in the map with a value of or
    // near 0, which is why readers compare with kEpsilon.
    std::map<int, double> terms;
    double constant = 0;

    void add(const Expr& o, double factor) {
        for (auto& [var, c] : o.terms)
            terms[var] += factor * c;
        constant += factor * o.constant;
    }
};

// Gauss-Jordan elimination that takes one equation at a time, so that an
// equation contradicting the earlier ones is caught as it comes.
class System {
  public:
    // A pivotRow_ of -1 means that no row is solved for that unknown yet.
    explicit System(size_t unknowns) : n_(unknowns), pivotRow_(unknowns, -1) {}

    enum class Result { Added, Redundant, Conflict };

    // Given x + w = 100 and then w = 40, the first row is solved for x, the second for w, and w is
    // then taken out of the first, leaving x = 60. A further x = 60 reduces to 0 = 0 and is
    // Redundant; x = 70 reduces to 0 = 10 and is a Conflict. In both cases the stored rows are
    // unchanged.
    Result add(std::vector<double> a, double b) {
        // Each stored row has 1 at its own pivot and 0 at the pivots of the others, so one run
        // over the rows removes all solved unknowns from the new equation, in whatever order they
        // come.
        for (auto& row : rows_) {
            double f = a[row.pivot];
            if (f == 0)
                continue;
            for (size_t j = 0; j < n_; ++j)
                a[j] -= f * row.a[j];
            b -= f * row.b;
        }
        // The largest coefficient becomes the pivot, which keeps the division from magnifying
        // rounding errors.
        size_t p = 0;
        for (size_t j = 1; j < n_; ++j)
            if (std::fabs(a[j]) > std::fabs(a[p]))
                p = j;
        // No unknown is left, so b is the amount by which the equation disagrees with the earlier
        // ones. The n_ test comes first because a[0] does not exist in an empty system.
        if (n_ == 0 || std::fabs(a[p]) < kEpsilon)
            return std::fabs(b) > kTolerance ? Result::Conflict : Result::Redundant;
        double inv = 1 / a[p];
        for (auto& x : a)
            x *= inv;
        b *= inv;
        // Written exactly, like the 0 put into the other rows below, since multiplying by the
        // inverse may miss 1 by a rounding error and the elimination relies on these values.
        a[p] = 1;
        for (auto& row : rows_) {
            double f = row.a[p];
            if (f == 0)
                continue;
            for (size_t j = 0; j < n_; ++j)
                row.a[j] -= f * a[j];
            row.b -= f * b;
            row.a[p] = 0;
        }
        pivotRow_[p] = static_cast<int>(rows_.size());
        rows_.push_back({std::move(a), b, p});
        return Result::Added;
    }

    // Having a row is not enough: x + w = 100 alone is solved for x but still depends on w. Only a
    // row with no other term gives a number.
    bool determined(size_t var) const {
        int r = pivotRow_[var];
        if (r < 0)
            return false;
        const Row& row = rows_[static_cast<size_t>(r)];
        for (size_t j = 0; j < n_; ++j)
            if (j != var && std::fabs(row.a[j]) > kEpsilon)
                return false;
        return true;
    }

    // Valid only after determined has returned true; without a row the index would be -1.
    double value(size_t var) const { return rows_[static_cast<size_t>(pivotRow_[var])].b; }

  private:
    struct Row {
        std::vector<double> a;
        double b;
        size_t pivot;
    };
    size_t n_;
    std::vector<Row> rows_;
    std::vector<int> pivotRow_;
};

struct UnionFind {
    std::vector<int> parent;
    int make() {
        parent.push_back(static_cast<int>(parent.size()));
        return parent.back();
    }
    int find(int x) {
        // Each step also points x at its grandparent, which shortens the path for later lookups.
        while (parent[static_cast<size_t>(x)] != x)
            x = parent[static_cast<size_t>(x)] =
                parent[static_cast<size_t>(parent[static_cast<size_t>(x)])];
        return x;
    }
    // The root of b becomes the root of both, so a group's number can change until the last unite
    // has been made.
    void unite(int a, int b) { parent[static_cast<size_t>(find(a))] = find(b); }
};

}  // namespace

LayoutEngine& LayoutEngine::shared() {
    // Held by pointer and not deleted, so the engine can still be called while other statics are
    // destroyed at exit, and the callbacks that capture it stay valid.
    static LayoutEngine* engine = new LayoutEngine();
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        // The flag is cleared on the constraint too; otherwise a later setActive(true) would
        // return early and not register it.
        for (auto& c : engine->active_)
            c->active_ = false;
        engine->active_.clear();
        engine->providers_.resize(1);  // the views' own, added when made
        engine->forced_.clear();
        engine->containerPlaced_.clear();
        engine->reported_.clear();
    });
    return *engine;
}

LayoutEngine::LayoutEngine() {
    addIntrinsicSizeProvider([](const View& view) -> std::optional<Size> {
        if (auto* sizing = dynamic_cast<const IntrinsicContentSizing*>(&view))
            return sizing->intrinsicContentSize();
        return std::nullopt;
    });
    // Right after the views' own layout, so cells and screens laid out in
    // this frame are pinned before it is drawn.
    RunLoop::main().addFrameObserver(RunLoop::kLayoutPhase + 10,
                                     [this](double, double) { solve(); });
    // A screen that lays itself out at once wants its constraints applied
    // at once too.
    View::setLayoutHook([this](View&) { solve(); });
}

void LayoutEngine::setScreenSafeAreaInsets(const EdgeInsets& insets) {
    Application::shared().setSafeAreaInsets(insets);
}

const EdgeInsets& LayoutEngine::screenSafeAreaInsets() const {
    return Application::shared().safeAreaInsets();
}

// Activation order is kept, and equations are added in that order, so of two contradicting
// constraints the later one is named in the log.
void LayoutEngine::activate(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (std::find(active_.begin(), active_.end(), constraint) == active_.end())
        active_.push_back(constraint);
}

void LayoutEngine::deactivate(const LayoutConstraint* constraint) {
    std::erase_if(active_, [constraint](const auto& c) { return c.get() == constraint; });
}

void LayoutEngine::addIntrinsicSizeProvider(IntrinsicSizeProvider provider) {
    if (provider)
        providers_.push_back(std::move(provider));
}

std::optional<Size> LayoutEngine::intrinsicSize(const View& view) const {
    // Later providers are more specific than the views' own answer.
    for (auto it = providers_.rbegin(); it != providers_.rend(); ++it)
        if (auto s = (*it)(view))
            return s;
    return std::nullopt;
}

EdgeInsets LayoutEngine::safeAreaInsets(const View& view) const {
    Rect screen = Application::shared().screenBounds();
    const EdgeInsets& insets = screenSafeAreaInsets();
    Rect f = view.convertRectToView(view.bounds(), nullptr);
    // What is left of an inset after the view's distance from that screen edge: with a top inset
    // of 47, a view starting 20 down keeps 27 and one starting 60 down keeps 0. The view's present
    // frame is used, so the result can change once it moves.
    auto overlap = [](double inset, double distance) { return std::max(0.0, inset - distance); };
    return {overlap(insets.top, f.minY() - screen.minY()),
            overlap(insets.left, f.minX() - screen.minX()),
            overlap(insets.bottom, screen.maxY() - f.maxY()),
            overlap(insets.right, screen.maxX() - f.maxX())};
}

// The mark does not take the view out of the solve; it only silences the ambiguity report for a
// view whose position comes from elsewhere.
void LayoutEngine::setPositionedByContainer(View& view, bool on) {
    if (on)
        containerPlaced_[&view] = view.weak_from_this();
    else
        containerPlaced_.erase(&view);
}

std::optional<double> LayoutEngine::constrainedDimension(const View& view,
                                                         LayoutAttribute attribute) const {
    // Looks only for a direct "attribute == constant" on the view itself and takes the first one
    // activated. A size that follows from other views gives nullopt, as nothing is solved here.
    for (auto& c : active_) {
        if (c->hasSecond_ || c->firstAttribute_ != attribute || c->first_.safeArea)
            continue;
        if (c->first_.view.lock().get() == &view)
            return c->constant_;
    }
    return std::nullopt;
}

void LayoutEngine::reportOnce(const View* view, const std::string& text) {
    auto& entry = reported_[view];
    // The key is a bare address, which a new view may take over from a dead one. The weak pointer
    // shows this, and the old texts are dropped so that the new view gets its own reports.
    if (entry.view.expired() || entry.view.lock().get() != view) {
        entry.texts.clear();
        if (view)
            entry.view = const_cast<View*>(view)->weak_from_this();
    }
    if (entry.texts.insert(text).second)
        log(text);
}

bool LayoutEngine::solve() {
    // The layoutIfNeeded calls below can reach the layout hook, which calls solve again; the outer
    // call's next round picks up what changed.
    if (solving_)
        return false;
    solving_ = true;
    bool movedAny = false;
    // Each round starts from the frames the last one left and the loop ends when nothing moves.
    // The limit stops layouts that keep pushing each other about.
    for (int round = 0; round < 8; ++round) {
        if (!solveOnce())
            break;
        movedAny = true;
        // What the moves resized lays itself out, which may add or move
        // more pinned views.
        std::vector<std::shared_ptr<View>> roots;
        // The roots are gathered before any is laid out, because laying out may activate or
        // deactivate constraints and so change the list walked here.
        for (auto& c : active_)
            if (auto v = c->first_.view.lock()) {
                auto root = const_cast<View*>(rootOf(v.get()))->shared_from_this();
                if (std::find(roots.begin(), roots.end(), root) == roots.end())
                    roots.push_back(root);
            }
        for (auto& r : roots)
            r->layoutIfNeeded();
    }
    solving_ = false;
    return movedAny;
}

// One pass of the solver over the active constraints, in named steps: the
// unknowns (position and size on both axes of every pinned view), the
// equations the constraints make of them, grouped by the unknowns they tie
// together, and then each group solved and its views moved.
class LayoutEngine::Solver {
  public:
    // Made for a single pass: the tables below are filled once and not cleared.
    explicit Solver(LayoutEngine& engine) : engine_(engine) {}

    // True when any view moved.
    bool run() {
        collectUnknowns();
        collectEquations();
        bool moved = false;
        // |= does not short-circuit, so every group is solved even after one has moved, and a
        // contradictory group does not hold up the rest.
        for (auto& [group, members] : groupViews_)
            moved |= solveGroup(group, members);
        return moved;
    }

  private:
    struct Equation {
        Expr expr;  // expr == 0
        LayoutConstraint* constraint;
    };

    void addView(View* v) {
        if (viewIndex_.emplace(v, static_cast<int>(views_.size())).second)
            views_.push_back(v);
    }

    // -1 means the view is not being solved, and its present frame then enters the equations as a
    // constant.
    int var(const View* v, Axis axis, Kind kind) const {
        auto it = viewIndex_.find(v);
        return it == viewIndex_.end() ? -1 : it->second * 4 + axis * 2 + kind;
    }

    // The views the constraints pin and those forced into the solve; held
    // alive for the pass.
    void collectUnknowns() {
        for (auto& c : engine_.active_) {
            // Not null, since solveOnce drops constraints with a gone view just before the pass. A
            // second item is kept alive below but does not become an unknown by that alone.
            auto v = c->first_.view.lock();
            keep_.push_back(v);
            addView(v.get());
            if (c->hasSecond_)
                keep_.push_back(c->second_.view.lock());
        }
        for (auto& [ptr, weak] : engine_.forced_)
            if (auto v = weak.lock()) {
                keep_.push_back(v);
                addView(v.get());
            }
    }

    // Adds up positions from the view to just below the root, taking off each superview's bounds
    // origin, which is its scroll offset. A view at y 20, in a parent at y 50 scrolled by 100,
    // comes to 20 - 100 + 50 = -30. Ancestors that are being solved contribute their unknowns
    // instead.
    Expr originInRoot(const View* v, Axis axis) const {
        Expr e;
        for (const View* n = v; n->superview(); n = n->superview()) {
            int x = var(n, axis, kPosition);
            if (x >= 0)
                e.terms[x] += 1;
            else
                e.constant += component(untransformedFrame(*n), axis, kPosition);
            Rect parentBounds = n->superview()->bounds();
            e.constant -= axis == kX ? parentBounds.x() : parentBounds.y();
        }
        return e;
    }

    Expr sizeOf(const View* v, Axis axis) const {
        Expr e;
        int x = var(v, axis, kSize);
        if (x >= 0)
            e.terms[x] = 1;
        else
            e.constant = component(untransformedFrame(*v), axis, kSize);
        return e;
    }

    Expr attributeExpr(const LayoutItem& item, LayoutAttribute a) const {
        auto v = item.view.lock();
        Axis axis = axisOf(a);
        Expr origin = originInRoot(v.get(), axis);
        Expr size = sizeOf(v.get(), axis);
        if (item.safeArea) {
            EdgeInsets in = engine_.safeAreaInsets(*v);
            double lead = axis == kX ? in.left : in.top;
            double trail = axis == kX ? in.right : in.bottom;
            // With insets of 44 above and 34 below on a height of 800, the origin moves by 44 and
            // the size becomes 722, so the bottom is at 766, which is 34 short of the view's own.
            // The insets are plain numbers here; the next round corrects them if the view moves.
            origin.constant += lead;
            size.constant -= lead + trail;
        }
        Expr out;
        // Leading is taken as left and trailing as right, whatever the writing direction.
        switch (a) {
            case LayoutAttribute::Left:
            case LayoutAttribute::Leading:
            case LayoutAttribute::Top:
                out = origin;
                break;
            case LayoutAttribute::Right:
            case LayoutAttribute::Trailing:
            case LayoutAttribute::Bottom:
                out = origin;
                out.add(size, 1);
                break;
            case LayoutAttribute::CenterX:
            case LayoutAttribute::CenterY:
                out = origin;
                out.add(size, 0.5);
                break;
            case LayoutAttribute::Width:
            case LayoutAttribute::Height:
                out = size;
                break;
        }
        return out;
    }

    // One equation a constraint, and the groups of unknowns they tie
    // together (a view's four unknowns are always one group).
    void collectEquations() {
        const size_t unknowns = views_.size() * 4;
        UnionFind groups;
        for (size_t i = 0; i < unknowns; ++i)
            groups.make();
        for (size_t i = 0; i < views_.size(); ++i) {
            int base = static_cast<int>(i) * 4;
            for (int k = 1; k < 4; ++k)
                groups.unite(base, base + k);
        }
        for (auto& c : engine_.active_) {
            auto first = c->first_.view.lock();
            // Positions are measured from each view's own root, so across two trees they have no
            // common origin to compare.
            if (c->hasSecond_ && rootOf(first.get()) != rootOf(c->second_.view.lock().get())) {
                if (!c->reported_) {
                    c->reported_ = true;
                    log("Layout constraint between views of different trees is ignored: " +
                        c->description());
                }
                continue;
            }
            // All is brought to one side: label.top == header.bottom + 8 between two children of
            // the root becomes label.y - header.y - header.height - 8 = 0.
            Expr e = attributeExpr(c->first_, c->firstAttribute_);
            if (c->hasSecond_)
                e.add(attributeExpr(c->second_, c->secondAttribute_), -c->multiplier_);
            e.constant -= c->constant_;
            int anchor = -1;
            for (auto& [x, coef] : e.terms) {
                if (std::fabs(coef) < kEpsilon)
                    continue;
                if (anchor < 0)
                    anchor = x;
                else
                    groups.unite(anchor, x);
            }
            equations_.push_back({std::move(e), c.get()});
        }

        // Group numbers are final only now that every equation has made its unions.
        for (size_t i = 0; i < views_.size(); ++i)
            groupViews_[groups.find(static_cast<int>(i) * 4)].push_back(i);
        // Pointers into equations_ are taken in a loop of their own, as a further push_back could
        // move the elements. The first live term is enough to find the group, since all live terms
        // were united above.
        for (auto& eq : equations_) {
            for (auto& [x, coef] : eq.expr.terms)
                if (std::fabs(coef) >= kEpsilon) {
                    groupEquations_[groups.find(x)].push_back(&eq);
                    break;
                }
        }
    }

    // Solves one group and moves its views; true when any moved. A group
    // whose constraints contradict each other is reported and left alone.
    bool solveGroup(int group, const std::vector<size_t>& members) {
        // Local numbering of this group's unknowns.
        std::map<int, size_t> local;
        // The right side of an assignment is evaluated first, so size() is read before the key
        // goes in and numbers count from 0. For views 0 and 2, unknown 8 becomes 4.
        for (size_t i : members)
            for (int k = 0; k < 4; ++k)
                local[static_cast<int>(i) * 4 + k] = local.size();
        System system(local.size());
        if (!addEquations(group, local, system))
            return false;
        // The constraints are already in, so they win over intrinsic sizes and present frames,
        // which fill only what is still open.
        fixOpenUnknowns(members, local, system);
        return moveViews(members, local, system);
    }

    bool addEquations(int group, const std::map<int, size_t>& local, System& system) {
        auto row = [&](const Expr& e) {
            std::vector<double> a(local.size(), 0.0);
            // A view pinned to its own superview sees the superview's
            // unknown cancel out; such a term may belong to another group.
            for (auto& [x, coef] : e.terms)
                if (std::fabs(coef) >= kEpsilon)
                    a[local.at(x)] += coef;
            return a;
        };
        for (const Equation* eq : groupEquations_[group]) {
            // The expression equals 0, so its constant changes sign on the way to the right side.
            if (system.add(row(eq->expr), -eq->expr.constant) == System::Result::Conflict) {
                if (!eq->constraint->reported_) {
                    eq->constraint->reported_ = true;
                    log("Unable to satisfy layout constraint " + eq->constraint->description() +
                        "; its views keep their frames");
                }
                return false;
            }
        }
        return true;
    }

    // What the constraints leave open: sizes first (a centred label takes
    // its text's size), then positions; anything else keeps its frame.
    void fixOpenUnknowns(const std::vector<size_t>& members, const std::map<int, size_t>& local,
                         System& system) {
        // For x + width / 2 = 160 and an intrinsic width of 40, fixing the size first gives x =
        // 140. Fixing the position first would hold x at, say, 0 and stretch the width to 320.
        for (Kind kind : {kSize, kPosition}) {
            for (size_t i : members) {
                View* v = views_[i];
                std::optional<Size> intrinsic;
                if (kind == kSize)
                    intrinsic = engine_.intrinsicSize(*v);
                for (Axis axis : {kX, kY}) {
                    int x = static_cast<int>(i) * 4 + axis * 2 + kind;
                    size_t l = local.at(x);
                    // Asked again for each unknown, because every value added below may settle
                    // others.
                    if (system.determined(l))
                        continue;
                    double value = component(untransformedFrame(*v), axis, kind);
                    // A negative intrinsic width or height means none on that axis. In the
                    // position pass intrinsic is empty, so the present frame is used.
                    double wanted = !intrinsic   ? -1
                                    : axis == kX ? intrinsic->width
                                                 : intrinsic->height;
                    if (wanted >= 0)
                        value = wanted;
                    else if (!engine_.containerPlaced_.count(v))
                        engine_.reportOnce(
                            v, std::string("Ambiguous layout for ") + v->className() +
                                   ": nothing fixes its " + (axis == kX ? "x " : "y ") +
                                   (kind == kSize ? "size" : "position") + "; it keeps its frame");
                    std::vector<double> a(local.size(), 0.0);
                    a[l] = 1;
                    // The unknown was still open, so this equation cannot contradict the earlier
                    // ones and its result is not looked at.
                    system.add(std::move(a), value);
                }
            }
        }
    }

    bool moveViews(const std::vector<size_t>& members, const std::map<int, size_t>& local,
                   const System& system) {
        bool moved = false;
        for (size_t i : members) {
            View* v = views_[i];
            auto value = [&](Axis axis, Kind kind) {
                size_t l = local.at(static_cast<int>(i) * 4 + axis * 2 + kind);
                return system.determined(l) ? system.value(l)
                                            : component(untransformedFrame(*v), axis, kind);
            };
            // Edges pinned the wrong way round, such as left at 100 and right at 80, solve to a
            // width of -20, which is cut to 0.
            Rect target{value(kX, kPosition), value(kY, kPosition), std::max(0.0, value(kX, kSize)),
                        std::max(0.0, value(kY, kSize))};
            Rect now = untransformedFrame(*v);
            // Without this tolerance, rounding differences would count as moves and keep solve
            // going through its rounds.
            if (std::fabs(target.x() - now.x()) < kTolerance &&
                std::fabs(target.y() - now.y()) < kTolerance &&
                std::fabs(target.width() - now.width()) < kTolerance &&
                std::fabs(target.height() - now.height()) < kTolerance)
                continue;
            moved = true;
            // Only the size is replaced; the bounds origin stays, so a scrolled view keeps its
            // offset. Setting bounds and centre also leaves a transform alone.
            Rect b = v->bounds();
            b.size = target.size;
            v->setBounds(b);
            Point anchor = v->layer().anchorPoint();
            v->setCenter(
                {target.x() + anchor.x * target.width(), target.y() + anchor.y * target.height()});
        }
        return moved;
    }

    LayoutEngine& engine_;
    // A view's index here is its number in all the tables, times 4 for its first unknown.
    std::vector<View*> views_;
    std::map<const View*, int> viewIndex_;
    // Owns the views for the pass, so the bare pointers in views_ stay good while moving one view
    // runs other code.
    std::vector<std::shared_ptr<View>> keep_;
    std::vector<Equation> equations_;
    std::map<int, std::vector<size_t>> groupViews_;
    std::map<int, std::vector<const Equation*>> groupEquations_;
};

void LayoutEngine::dropConstraintsOfGoneViews() {
    std::erase_if(active_, [](const auto& c) {
        if (c->first_.view.expired() || (c->hasSecond_ && c->second_.view.expired())) {
            // Cleared so that isActive tells the truth to anyone still holding the constraint.
            c->active_ = false;
            return true;
        }
        return false;
    });
    // These maps are keyed by address, and an entry left behind could be taken for a new view made
    // at the same place.
    for (auto* map : {&forced_, &containerPlaced_})
        std::erase_if(*map, [](const auto& e) { return e.second.expired(); });
}

bool LayoutEngine::solveOnce() {
    // Must come before the Solver, which locks the views and uses them without a null check.
    dropConstraintsOfGoneViews();
    if (active_.empty())
        return false;
    return Solver(*this).run();
}

}  // namespace tk
