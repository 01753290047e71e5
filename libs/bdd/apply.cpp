// The operations: conjunction, exclusive or and existential abstraction, each a
// loop over an explicit stack of frames so that the depth of a BDD never reaches
// the call stack. One frame stands for one (sub)problem: it starts (terminal
// case, computed table, cofactors), waits for its then branch, waits for its else
// branch, and combines. A child that is a terminal case is settled on the spot,
// without a frame. The binary loop is specialised per operation; the abstraction
// loop runs its disjunctions through the conjunction loop (on its own stack).
//
// Ownership. Every result handed from a frame to its parent (`ret`) and the then
// result a frame keeps while its else branch runs (`t`) carries one reference.
// That keeps intermediate results alive across a garbage collection triggered by
// node allocation, and it lets an aborted operation give back exactly what it
// holds. The top-level result is handed to the caller unreferenced, as usual for
// this kind of interface.
//
// Abort. A limit stops the operation at the node creation that would break it
// (or at a periodic time poll); an automatic reordering stops it at the node
// creation where it falls due. Either way the frames are unwound and their
// references released; after a reordering the operation restarts from scratch.
#include "internal.hpp"

#include <algorithm>
#include <cassert>

namespace bdd {

namespace {

constexpr std::uint32_t kOne = 0;
constexpr std::uint32_t kZero = 1;

// Loop steps between two time polls when no node is being created.
constexpr std::uint32_t kStepPollInterval = 4096;

}  // namespace

Bdd Manager::bddAnd(Bdd f, Bdd g) { return runOperation(kAnd, f.bits(), g.bits()); }

Bdd Manager::bddXor(Bdd f, Bdd g) { return runOperation(kXor, f.bits(), g.bits()); }

Bdd Manager::existAbstract(Bdd f, Bdd cube) { return runOperation(kExist, f.bits(), cube.bits()); }

Bdd Manager::bddIte(Bdd f, Bdd g, Bdd h) {
    const Bdd high = bddAnd(f, g);
    if (high.isNull()) {
        return high;
    }
    ref(high);
    const Bdd low = bddAnd(!f, h);
    if (low.isNull()) {
        deref(high);
        return low;
    }
    ref(low);
    const Bdd r = bddOr(high, low);
    if (!r.isNull()) {
        ref(r);
    }
    deref(high);
    deref(low);
    if (!r.isNull()) {
        dropRef(r.bits());  // back to unreferenced, alive
    }
    return r;
}

Bdd Manager::runOperation(std::uint8_t op, std::uint32_t f, std::uint32_t g) {
    assert(!Bdd::fromBits(f).isNull() && !Bdd::fromBits(g).isNull());
    for (;;) {
        if (abort_ == Abort::Reorder || (autoReorder_ && nodeCount() >= nextReorder_)) {
            abort_ = Abort::None;
            sift();
        }
        adaptCache();
        if (timeLimited_ && pollTime()) {
            abort_ = Abort::None;
            error_ = Error::TimeLimit;
            return Bdd();
        }
        std::uint32_t r;
        if (op == kAnd) {
            r = applyBinary<kAnd>(f, g);
        } else if (op == kXor) {
            r = applyBinary<kXor>(f, g);
        } else {
            r = applyExist(f, g);
        }
        if (r != kNil) {
            dropRef(r);
            return Bdd::fromBits(r);
        }
        const Abort why = abort_;
        abort_ = Abort::None;
        if (why == Abort::Reorder) {
            sift();
            continue;
        }
        error_ = why == Abort::NodeLimit ? Error::NodeLimit : Error::TimeLimit;
        return Bdd();
    }
}

// Terminal cases of a conjunction or exclusive or: true with an owned result.
template <std::uint8_t kOp>
bool Manager::terminalBinary(std::uint32_t f, std::uint32_t g, std::uint32_t& result) {
    if constexpr (kOp == kAnd) {
        if (f == kZero || g == kZero || f == (g ^ 1u)) {
            result = kZero;
            return true;
        }
        if (f == kOne || f == g) {
            result = g;
        } else if (g == kOne) {
            result = f;
        } else {
            return false;
        }
    } else {
        if (f == g || f == (g ^ 1u)) {
            result = (f ^ g) ^ 1u;  // zero for equal operands, one for complementary ones
            return true;
        }
        if ((f >> 1) != 0 && (g >> 1) != 0) {
            return false;
        }
        result = f ^ g ^ 1u;  // a constant operand: the other one, complemented by one
    }
    refNode(result >> 1);
    return true;
}

// Starts a frame: terminal case or computed table (true, with an owned result
// before the frame's negation), or else normalised operands, the level, the else
// cofactors in the frame and the then cofactors in `ft`, `gt`.
template <std::uint8_t kOp>
bool Manager::startBinary(Frame& fr, std::uint32_t& result, std::uint32_t& ft, std::uint32_t& gt) {
    std::uint32_t f = fr.f;
    std::uint32_t g = fr.g;
    if (terminalBinary<kOp>(f, g, result)) {
        return true;
    }
    if constexpr (kOp == kXor) {
        // XOR commutes with complementing an operand, so only regular operands
        // reach the table.
        fr.negate = ((f ^ g) & 1u) != 0;
        f &= ~1u;
        g &= ~1u;
    }
    if (f > g) {
        std::swap(f, g);
    }
    fr.f = f;
    fr.g = g;
    if (cacheLookup(kOp, f, g, result)) {
        refNode(result >> 1);
        return true;
    }
    // Neither operand is constant here.
    const Node& nodeF = nodes_[f >> 1];
    const Node& nodeG = nodes_[g >> 1];
    const std::uint32_t levelF = perm_[nodeF.var];
    const std::uint32_t levelG = perm_[nodeG.var];
    const std::uint32_t lvl = std::min(levelF, levelG);
    fr.level = lvl;
    if (levelF == lvl) {
        ft = nodeF.then_ ^ (f & 1u);
        fr.fe = nodeF.else_ ^ (f & 1u);
    } else {
        ft = fr.fe = f;
    }
    if (levelG == lvl) {
        gt = nodeG.then_ ^ (g & 1u);
        fr.ge = nodeG.else_ ^ (g & 1u);
    } else {
        gt = fr.ge = g;
    }
    return false;
}

template <std::uint8_t kOp>
std::uint32_t Manager::applyBinary(std::uint32_t f, std::uint32_t g) {
    std::vector<Frame>& frames = frames_;
    frames.clear();
    frames.push_back(Frame{f, g});
    std::uint32_t ret = kNil;
    std::uint32_t steps = 0;
    while (!frames.empty()) {
        // A due reordering or a stop is noticed where nodes are created; this
        // only covers long stretches without new nodes.
        if (timeLimited_ && ++steps == kStepPollInterval && (steps = 0, pollTime())) {
            break;
        }
        Frame& fr = frames.back();
        switch (fr.stage) {
        case kStart: {
            std::uint32_t r, ft, gt;
            if (startBinary<kOp>(fr, r, ft, gt)) {
                ret = r ^ static_cast<std::uint32_t>(fr.negate);
                frames.pop_back();
                continue;
            }
            fr.stage = kThen;
            prefetchOperands(kOp, fr.fe, fr.ge);
            if (!terminalBinary<kOp>(ft, gt, ret)) {
                prefetchOperands(kOp, ft, gt);
                frames.push_back(Frame{ft, gt});
                continue;
            }
        }
            [[fallthrough]];
        case kThen:
            fr.t = ret;
            ret = kNil;  // owned by the frame now; a stop must not release it twice
            fr.stage = kElse;
            if (!terminalBinary<kOp>(fr.fe, fr.ge, ret)) {
                const Frame child{fr.fe, fr.ge};
                frames.push_back(child);
                continue;
            }
            [[fallthrough]];
        default: {
            const std::uint32_t r = makeNode(invPerm_[fr.level], fr.level, fr.t, ret);
            ret = kNil;
            if (r == kNil) {
                frames.pop_back();  // its references went with the failed node
                break;
            }
            cacheInsert(kOp, fr.f, fr.g, r);
            ret = r ^ static_cast<std::uint32_t>(fr.negate);
            frames.pop_back();
            if (abort_ != Abort::None) {
                break;  // a reordering fell due
            }
            continue;
        }
        }
        break;  // only a failed or interrupted node creation leaves the switch
    }
    return finishLoop(frames, ret);
}

// Starts an abstraction frame, as startBinary does; `g` is the cube, of which the
// variables above f's top variable are dropped first.
bool Manager::startExist(Frame& fr, std::uint32_t& result, std::uint32_t& ft, std::uint32_t& gt) {
    const std::uint32_t f = fr.f;
    std::uint32_t g = fr.g;
    if ((f >> 1) == 0) {
        result = f;
        return true;
    }
    const Node& nodeF = nodes_[f >> 1];
    const std::uint32_t lf = perm_[nodeF.var];
    while (g != kOne && levelOfEdge(g) < lf) {
        assert(nodes_[g >> 1].else_ == kZero && (g & 1u) == 0);
        g = nodes_[g >> 1].then_;
    }
    if (g == kOne) {
        result = f;
        refNode(f >> 1);
        return true;
    }
    fr.g = g;
    if (cacheLookup(kExist, f, g, result)) {
        refNode(result >> 1);
        return true;
    }
    fr.level = lf;
    ft = nodeF.then_ ^ (f & 1u);
    fr.fe = nodeF.else_ ^ (f & 1u);
    fr.quantify = levelOfEdge(g) == lf;
    gt = fr.ge = fr.quantify ? nodes_[g >> 1].then_ : g;
    return false;
}

std::uint32_t Manager::applyExist(std::uint32_t f, std::uint32_t cube) {
    std::vector<Frame>& frames = existFrames_;
    frames.clear();
    frames.push_back(Frame{f, cube});
    std::uint32_t ret = kNil;
    std::uint32_t steps = 0;
    while (!frames.empty()) {
        if (abort_ != Abort::None ||
            (timeLimited_ && ++steps == kStepPollInterval && (steps = 0, pollTime()))) {
            break;
        }
        Frame& fr = frames.back();
        switch (fr.stage) {
        case kStart: {
            std::uint32_t r, ft, gt;
            if (startExist(fr, r, ft, gt)) {
                ret = r;
                frames.pop_back();
                continue;
            }
            fr.stage = kThen;
            if ((ft >> 1) != 0) {
                frames.push_back(Frame{ft, gt});
                continue;
            }
            ret = ft;  // a constant is its own abstraction
        }
            [[fallthrough]];
        case kThen:
            fr.t = ret;
            ret = kNil;  // owned by the frame now; a stop must not release it twice
            if (fr.quantify && fr.t == kOne) {
                // One branch already satisfies the disjunction.
                cacheInsert(kExist, fr.f, fr.g, kOne);
                ret = kOne;
                frames.pop_back();
                continue;
            }
            fr.stage = kElse;
            if ((fr.fe >> 1) != 0) {
                const Frame child{fr.fe, fr.ge};
                frames.push_back(child);
                continue;
            }
            ret = fr.fe;
            [[fallthrough]];
        default: {
            const std::uint32_t t = fr.t;
            const std::uint32_t e = ret;
            ret = kNil;
            std::uint32_t r;
            if (!fr.quantify) {
                r = makeNode(invPerm_[fr.level], fr.level, t, e);
            } else if (e == kOne || t == (e ^ 1u)) {
                derefNode(t >> 1);
                derefNode(e >> 1);
                r = kOne;
            } else if (t == e) {
                dropRef(e);
                r = t;
            } else {
                // t OR e, as the complement of (NOT t) AND (NOT e); the
                // conjunction runs on the other stack, so `fr` stays valid.
                r = applyBinary<kAnd>(t ^ 1u, e ^ 1u);
                derefNode(t >> 1);
                derefNode(e >> 1);
                r = r == kNil ? kNil : r ^ 1u;
            }
            if (r == kNil) {
                frames.pop_back();  // its references are released already
                break;
            }
            cacheInsert(kExist, fr.f, fr.g, r);
            ret = r;
            frames.pop_back();
            continue;
        }
        }
        break;  // only a failed node creation or disjunction leaves the switch
    }
    return finishLoop(frames, ret);
}

// The end of an operation loop: its result, or, when it was stopped, nothing
// after releasing everything its frames hold.
std::uint32_t Manager::finishLoop(std::vector<Frame>& frames, std::uint32_t ret) {
    if (frames.empty() && ret != kNil) {
        return ret;  // a reordering that fell due at the very end waits for the next operation
    }
    if (ret != kNil) {
        derefNode(ret >> 1);
    }
    for (const Frame& fr : frames) {
        if (fr.stage == kElse) {
            derefNode(fr.t >> 1);
        }
    }
    frames.clear();
    assert(abort_ != Abort::None);
    return kNil;
}

Bdd Manager::indicesToCube(const std::vector<int>& indices) {
    std::vector<unsigned> vars;
    vars.reserve(indices.size());
    for (int i : indices) {
        assert(i >= 0);
        ithVar(static_cast<unsigned>(i));
        vars.push_back(static_cast<unsigned>(i));
    }
    // Built bottom-up, so deepest level first.
    std::sort(vars.begin(), vars.end(), [this](unsigned a, unsigned b) { return perm_[a] > perm_[b]; });
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    std::uint32_t cube = kOne;
    for (unsigned v : vars) {
        cube = makeNode(v, perm_[v], cube, kZero);
        if (cube == kNil) {
            error_ = abort_ == Abort::NodeLimit ? Error::NodeLimit : Error::TimeLimit;
            abort_ = Abort::None;
            return Bdd();
        }
    }
    dropRef(cube);
    return Bdd::fromBits(cube);
}

}  // namespace bdd
