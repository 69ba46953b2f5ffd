#include "geometry/TriangleStripBuilder.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/Log.h"

namespace geometry {

namespace {

// Process-wide settings. Atomics so that a setter on one thread never races
// a build on the loader thread; a build reads them once.
std::atomic<uint32_t> gCacheSize{16};
std::atomic<bool> gStitch{true};
std::atomic<uint32_t> gMinStripSize{0};
std::atomic<bool> gListsOnly{false};

// Reset faces tried per pass of the strip search.
constexpr int kSamples = 10;
// Growth of the reset-face position per search, as a fraction of the faces.
constexpr float kJumpStep = 0.1f;
constexpr float kJumpRestart = 0.05f;

constexpr int32_t kNone = -1;

struct Face {
  int32_t v[3];
  int32_t stripId = kNone;       // committed strip, or kNone
  int32_t testStripId = kNone;   // strip of the experiment that last took it
  int32_t experimentId = kNone;  // experiment that last took it
};

// An edge between two distinct vertices, with up to two faces across it.
struct Edge {
  int32_t v0, v1;          // in the order first met
  int32_t face0;           // the face that made the record
  int32_t face1 = kNone;   // the second face, or kNone
  int32_t next0 = kNone;   // next edge record in v0's list
  int32_t next1 = kNone;   // next edge record in v1's list
};

struct Strip {
  int32_t startFace = kNone;
  int32_t startEdge = kNone;  // kNone for a face without a usable side
  bool towardsV1 = true;      // start edge walked from v0 to v1
  std::vector<int32_t> faces;
  int32_t id = kNone;
  int32_t experimentId = kNone;  // kNone once committed
};

struct StartInfo {
  int32_t face;
  int32_t edge;
  bool towardsV1;
};

// First-in first-out model of the post-transform vertex cache.
class VertexCache {
 public:
  explicit VertexCache(uint32_t size) : entries_(size, kNone) {}
  bool contains(int32_t v) const {
    return std::find(entries_.begin(), entries_.end(), v) != entries_.end();
  }
  // Moves every entry one place down and puts v first.
  void add(int32_t v) {
    std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
    entries_.front() = v;
  }
  void addIfMissing(int32_t v) {
    if (!contains(v)) add(v);
  }
  const std::vector<int32_t>& entries() const { return entries_; }

 private:
  std::vector<int32_t> entries_;
};

// Whether (a, b, c) is triangle t with the same winding (any rotation).
bool sameTriangle(int32_t a, int32_t b, int32_t c, const int32_t* t) {
  return (a == t[0] && b == t[1] && c == t[2]) || (a == t[1] && b == t[2] && c == t[0]) ||
         (a == t[2] && b == t[0] && c == t[1]);
}

class Builder {
 public:
  Builder(const uint16_t* indices, size_t faceCount, const StripSettings& settings);
  std::vector<PrimitiveGroup> run();

 private:
  void buildFacesAndEdges(const uint16_t* indices);
  int32_t findEdge(int32_t a, int32_t b) const;
  int32_t nextInList(int32_t edge, int32_t vertex) const {
    return edges_[edge].v0 == vertex ? edges_[edge].next0 : edges_[edge].next1;
  }
  int32_t otherFace(int32_t a, int32_t b, int32_t face) const;
  int32_t nextIndex(int32_t face, int32_t p, int32_t q) const;
  bool isUnique(int32_t face) const;
  void stampFace(int32_t face) {
    for (int32_t v : faces_[face].v) vertexStamp_[v] = stamp_;
  }
  // The first face at or after `f` that is in no committed strip, or the
  // face count when there is none.
  int32_t firstFreeFrom(int32_t f);
  void commit(int32_t face, int32_t stripId);
  bool isMarked(int32_t face, int32_t experimentId) const {
    return faces_[face].stripId != kNone || faces_[face].experimentId == experimentId;
  }
  int32_t neighbourCount(int32_t face) const;

  int32_t findResetFace();
  void findAllStrips();
  void buildStrip(Strip& strip);
  bool findTraversal(const Strip& strip, StartInfo& next) const;
  bool inStrip(int32_t face, const Strip& strip) const {
    return strip.experimentId != kNone ? faces_[face].testStripId == strip.id
                                       : faces_[face].stripId == strip.id;
  }
  bool sharesEdgeWithStrip(int32_t face, const Strip& strip) const;

  void splitAndOrder();
  // Orders items (each a list of vertex uses) greedily: after `first` (or
  // the first item when `first` is out of range), repeatedly the unplaced
  // item with the highest ratio of uses found in the simulated cache to its
  // weight, the first on ties; each placed item's vertices are pushed into
  // the cache. Returns item positions in order.
  std::vector<size_t> orderByCacheHits(const std::vector<std::vector<int32_t>>& uses,
                                       const std::vector<float>& weights, size_t first,
                                       uint32_t cacheSize) const;
  std::vector<PrimitiveGroup> listOutput() const;
  std::vector<PrimitiveGroup> stripOutput() const;
  // Cuts one strip's faces into index sequences, each face coming out with
  // its own winding.
  void appendSequences(const std::vector<int32_t>& stripFaces,
                       std::vector<std::vector<uint16_t>>& out) const;

  StripSettings settings_;
  std::vector<Face> faces_;
  std::vector<Edge> edges_;
  std::vector<int32_t> heads_;  // first edge record of each vertex number
  // The edge record of each vertex pair, for lookups; the per-vertex lists
  // give the walking order.
  std::unordered_map<uint32_t, int32_t> edgeOf_;
  static uint32_t pairKey(int32_t a, int32_t b) {
    return (uint32_t(std::min(a, b)) << 16) | uint32_t(std::max(a, b));
  }
  // Per vertex number, the stamp of the last strip whose faces use it.
  std::vector<int32_t> vertexStamp_;
  int32_t stamp_ = 0;
  // Skip links over committed faces (path-halving union-find): faces are
  // only ever committed, so the forward scan for a free face stays cheap.
  std::vector<int32_t> nextFree_;

  std::vector<std::vector<int32_t>> committed_;  // strips found, as faces
  std::vector<std::vector<int32_t>> ordered_;    // strips after splitting and ordering
  std::vector<int32_t> leftovers_;               // faces outside strips, in order

  int32_t nextStripId_ = 0;
  int32_t nextExperimentId_ = 0;
  bool firstReset_ = true;
  float jump_ = 0.0f;  // fraction of the face count
};

Builder::Builder(const uint16_t* indices, size_t faceCount, const StripSettings& settings)
    : settings_(settings), faces_(faceCount), nextFree_(faceCount + 1) {
  for (size_t i = 0; i <= faceCount; ++i) nextFree_[i] = int32_t(i);
  buildFacesAndEdges(indices);
  vertexStamp_.assign(heads_.size(), kNone);
}

int32_t Builder::firstFreeFrom(int32_t f) {
  while (nextFree_[f] != f) {
    nextFree_[f] = nextFree_[nextFree_[f]];
    f = nextFree_[f];
  }
  return f;
}

void Builder::commit(int32_t face, int32_t stripId) {
  faces_[face].stripId = stripId;
  nextFree_[face] = face + 1;
}

void Builder::buildFacesAndEdges(const uint16_t* indices) {
  // One list head per vertex number that occurs, so any input is accepted.
  int32_t largest = kNone;
  for (size_t i = 0; i < faces_.size() * 3; ++i) largest = std::max<int32_t>(largest, indices[i]);
  heads_.assign(size_t(largest + 1), kNone);
  edges_.reserve(faces_.size() * 3);
  edgeOf_.reserve(faces_.size() * 3);

  for (size_t f = 0; f < faces_.size(); ++f) {
    Face& face = faces_[f];
    for (int k = 0; k < 3; ++k) face.v[k] = indices[3 * f + k];
    for (int k = 0; k < 3; ++k) {
      const int32_t a = face.v[k];
      const int32_t b = face.v[(k + 1) % 3];
      // A side from a vertex to itself has nothing across it; it gets no
      // record (linking it into one list twice would make a loop).
      if (a == b) continue;
      const int32_t e = findEdge(a, b);
      if (e != kNone) {
        Edge& edge = edges_[e];
        // The other side of a triangle like (a, b, a).
        if (edge.face0 == int32_t(f)) continue;
        if (edge.face1 == kNone) {
          edge.face1 = int32_t(f);
        } else {
          krv::log("BuildStripifyInfo: > 2 triangles on an edge... uncertain consequences\n");
        }
        continue;
      }
      Edge edge{a, b, int32_t(f)};
      edgeOf_.emplace(pairKey(a, b), int32_t(edges_.size()));
      edge.next0 = heads_[a];
      edge.next1 = heads_[b];
      heads_[a] = heads_[b] = int32_t(edges_.size());
      edges_.push_back(edge);
    }
  }
}

int32_t Builder::findEdge(int32_t a, int32_t b) const {
  const auto it = edgeOf_.find(pairKey(a, b));
  return it == edgeOf_.end() ? kNone : it->second;
}

int32_t Builder::otherFace(int32_t a, int32_t b, int32_t face) const {
  if (a == b) return kNone;
  const int32_t e = findEdge(a, b);
  if (e == kNone) return kNone;
  return edges_[e].face0 == face ? edges_[e].face1 : edges_[e].face0;
}

int32_t Builder::nextIndex(int32_t face, int32_t p, int32_t q) const {
  const int32_t* v = faces_[face].v;
  int32_t other = kNone;
  for (int k = 0; k < 3 && other == kNone; ++k) {
    if (v[k] != p && v[k] != q) other = v[k];
  }
  if (other == kNone) {
    krv::log("GetNextIndex: Duplicate triangle sent\n");
    return kNone;
  }
  const bool hasP = v[0] == p || v[1] == p || v[2] == p;
  const bool hasQ = v[0] == q || v[1] == q || v[2] == q;
  if (!hasP || !hasQ) {
    krv::log("GetNextIndex: Triangle doesn't have all of its vertices\n");
    krv::log("GetNextIndex: Duplicate triangle probably got us derailed\n");
  }
  return other;
}

// False when every vertex of `face` already occurs among the faces of the
// strip being built: such a face would repeat a triangle. The strip's
// vertices carry the current stamp.
bool Builder::isUnique(int32_t face) const {
  const int32_t* v = faces_[face].v;
  return !(vertexStamp_[v[0]] == stamp_ && vertexStamp_[v[1]] == stamp_ && vertexStamp_[v[2]] == stamp_);
}

int32_t Builder::neighbourCount(int32_t face) const {
  const int32_t* v = faces_[face].v;
  int32_t n = 0;
  for (int k = 0; k < 3; ++k) {
    if (otherFace(v[k], v[(k + 1) % 3], face) != kNone) ++n;
  }
  return n;
}

int32_t Builder::findResetFace() {
  const int32_t count = int32_t(faces_.size());
  int32_t candidate = kNone;
  if (firstReset_) {
    firstReset_ = false;
    // A corner of an open surface: a face with two sides that have nothing
    // across them.
    for (int32_t f = 0; f < count && candidate == kNone; ++f) {
      const int32_t* v = faces_[f].v;
      int open = 0;
      for (int k = 0; k < 3; ++k) {
        if (otherFace(v[k], v[(k + 1) % 3], f) == kNone) ++open;
      }
      if (open >= 2) candidate = f;
    }
  }
  if (candidate == kNone) {
    candidate = int32_t(float(count - 1) * jump_);
    candidate = std::clamp(candidate, 0, count - 1);
    jump_ += kJumpStep;
    if (jump_ > 1.0f) jump_ = kJumpRestart;
  }
  // Forward from the candidate, wrapping to the first face.
  int32_t f = firstFreeFrom(candidate);
  if (f < count) return f;
  f = firstFreeFrom(0);
  return f < candidate ? f : kNone;
}

void Builder::buildStrip(Strip& strip) {
  const int32_t start = strip.startFace;
  Face& startFace = faces_[start];
  startFace.experimentId = strip.experimentId;
  startFace.testStripId = strip.id;
  strip.faces.assign(1, start);
  ++stamp_;
  stampFace(start);
  if (strip.startEdge == kNone) return;

  const Edge& edge = edges_[strip.startEdge];
  const int32_t a = strip.towardsV1 ? edge.v0 : edge.v1;
  const int32_t b = strip.towardsV1 ? edge.v1 : edge.v0;
  const int32_t c = nextIndex(start, a, b);
  if (c == kNone) return;

  auto take = [&](int32_t face) {
    faces_[face].experimentId = strip.experimentId;
    faces_[face].testStripId = strip.id;
    stampFace(face);
  };
  // Grows `indices` (whose last two entries form the open edge) face by face.
  auto grow = [&](std::vector<int32_t>& indices, std::vector<int32_t>& grown) {
    int32_t last = start;
    for (;;) {
      const int32_t p = indices[indices.size() - 2];
      const int32_t q = indices[indices.size() - 1];
      const int32_t face = otherFace(p, q, last);
      if (face == kNone || isMarked(face, strip.experimentId) || !isUnique(face)) break;
      const int32_t r = nextIndex(face, p, q);
      if (r == kNone) break;
      take(face);
      grown.push_back(face);
      indices.push_back(r);
      last = face;
    }
  };

  std::vector<int32_t> forwardIndices{a, b, c};
  std::vector<int32_t> forwardFaces{start};
  grow(forwardIndices, forwardFaces);

  // Backwards: the same rules from the start edge walked the other way.
  std::vector<int32_t> backwardIndices{c, b, a};
  std::vector<int32_t> backwardFaces;
  grow(backwardIndices, backwardFaces);

  strip.faces.assign(backwardFaces.rbegin(), backwardFaces.rend());
  strip.faces.insert(strip.faces.end(), forwardFaces.begin(), forwardFaces.end());
}

bool Builder::sharesEdgeWithStrip(int32_t face, const Strip& strip) const {
  const int32_t* v = faces_[face].v;
  for (int k = 0; k < 3; ++k) {
    if (v[k] == v[(k + 1) % 3]) continue;
    const int32_t e = findEdge(v[k], v[(k + 1) % 3]);
    if (e == kNone) continue;
    const Edge& edge = edges_[e];
    if (inStrip(edge.face0, strip)) return true;
    if (edge.face1 != kNone && inStrip(edge.face1, strip)) return true;
  }
  return false;
}

bool Builder::findTraversal(const Strip& strip, StartInfo& next) const {
  if (strip.startEdge == kNone) return false;
  const Edge& startEdge = edges_[strip.startEdge];
  const int32_t walked = strip.towardsV1 ? startEdge.v1 : startEdge.v0;
  auto unused = [&](int32_t face) { return !isMarked(face, strip.experimentId); };
  for (int32_t e = heads_[walked]; e != kNone; e = nextInList(e, walked)) {
    const Edge& edge = edges_[e];
    if (edge.face1 == kNone) continue;
    int32_t face = kNone;
    if (!inStrip(edge.face0, strip) && unused(edge.face1)) {
      face = edge.face1;
    } else if (!inStrip(edge.face1, strip) && unused(edge.face0)) {
      face = edge.face0;
    }
    if (face == kNone) continue;
    const bool towardsV1 =
        sharesEdgeWithStrip(face, strip) ? edge.v0 == walked : edge.v1 == walked;
    next = {face, e, towardsV1};
    return true;
  }
  return false;
}

void Builder::findAllStrips() {
  for (;;) {
    std::vector<int32_t> starts;
    std::vector<std::vector<Strip>> experiments;
    for (int sample = 0; sample < kSamples; ++sample) {
      const int32_t start = findResetFace();
      if (start == kNone) break;
      if (std::find(starts.begin(), starts.end(), start) != starts.end()) continue;
      starts.push_back(start);

      const int32_t* v = faces_[start].v;
      bool anySide = false;
      for (int side = 0; side < 3; ++side) {
        const int32_t a = v[side];
        const int32_t b = v[(side + 1) % 3];
        const int32_t edge = a == b ? kNone : findEdge(a, b);
        if (edge == kNone) continue;
        anySide = true;
        for (bool towardsV1 : {true, false}) {
          std::vector<Strip>& experiment = experiments.emplace_back();
          const int32_t experimentId = nextExperimentId_++;
          Strip first;
          first.startFace = start;
          first.startEdge = edge;
          first.towardsV1 = towardsV1;
          first.id = nextStripId_++;
          first.experimentId = experimentId;
          buildStrip(first);
          experiment.push_back(std::move(first));
          StartInfo next;
          while (findTraversal(experiment.back(), next)) {
            Strip strip;
            strip.startFace = next.face;
            strip.startEdge = next.edge;
            strip.towardsV1 = next.towardsV1;
            strip.id = nextStripId_++;
            strip.experimentId = experimentId;
            buildStrip(strip);
            experiment.push_back(std::move(strip));
          }
        }
      }
      if (!anySide) {
        // A face whose corners all coincide: a strip of its own.
        Strip alone;
        alone.startFace = start;
        alone.id = nextStripId_++;
        alone.experimentId = nextExperimentId_++;
        buildStrip(alone);
        experiments.emplace_back().push_back(std::move(alone));
      }
    }
    if (experiments.empty()) return;

    // Score A x (N + 1): A the mean faces per strip, N the strips.
    float best = 0.0f;
    size_t winner = 0;
    for (size_t i = 0; i < experiments.size(); ++i) {
      size_t faceTotal = 0;
      for (const Strip& strip : experiments[i]) faceTotal += strip.faces.size();
      const float n = float(experiments[i].size());
      const float score = float(faceTotal) / n * (n + 1.0f);
      if (score > best) {
        best = score;
        winner = i;
      }
    }
    for (Strip& strip : experiments[winner]) {
      for (int32_t face : strip.faces) commit(face, strip.id);
      committed_.push_back(std::move(strip.faces));
    }
  }
}

void Builder::splitAndOrder() {
  const uint32_t cacheSize = settings_.optimiserCacheSize();

  // Cut to the cache size; too short strips become leftovers.
  std::vector<std::vector<int32_t>> pieces;
  std::vector<int32_t> loose;
  for (const std::vector<int32_t>& strip : committed_) {
    for (size_t at = 0; at < strip.size(); at += cacheSize) {
      const size_t end = std::min(strip.size(), at + cacheSize);
      std::vector<int32_t> piece(strip.begin() + at, strip.begin() + end);
      if (piece.size() < settings_.minStripSize) {
        loose.insert(loose.end(), piece.begin(), piece.end());
      } else {
        pieces.push_back(std::move(piece));
      }
    }
  }

  // Leftovers, greedily: the face with the most vertices in the cache, the
  // first on ties.
  {
    std::vector<std::vector<int32_t>> uses;
    for (int32_t face : loose) uses.emplace_back(faces_[face].v, faces_[face].v + 3);
    const std::vector<float> weights(loose.size(), 1.0f);
    for (size_t i : orderByCacheHits(uses, weights, loose.size(), cacheSize)) leftovers_.push_back(loose[i]);
  }
  if (pieces.empty()) return;

  // Strips: first the one with the fewest neighbours per face (the first on
  // ties), then by the ratio of cached vertices to faces.
  size_t first = 0;
  float fewest = 0.0f;
  for (size_t i = 0; i < pieces.size(); ++i) {
    int32_t total = 0;
    for (int32_t face : pieces[i]) total += neighbourCount(face);
    const float mean = float(total) / float(pieces[i].size());
    if (i == 0 || mean < fewest) {
      fewest = mean;
      first = i;
    }
  }
  std::vector<std::vector<int32_t>> uses(pieces.size());
  std::vector<float> weights(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (int32_t face : pieces[i]) uses[i].insert(uses[i].end(), faces_[face].v, faces_[face].v + 3);
    weights[i] = float(pieces[i].size());
  }
  for (size_t i : orderByCacheHits(uses, weights, first, cacheSize)) ordered_.push_back(std::move(pieces[i]));
}

std::vector<size_t> Builder::orderByCacheHits(const std::vector<std::vector<int32_t>>& uses,
                                              const std::vector<float>& weights, size_t first,
                                              uint32_t cacheSize) const {
  const size_t count = uses.size();
  // Per vertex number, the items using it and how often.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> near(heads_.size());
  for (size_t i = 0; i < count; ++i) {
    for (int32_t v : uses[i]) {
      auto& list = near[size_t(v)];
      if (!list.empty() && list.back().first == int32_t(i)) {
        ++list.back().second;
      } else {
        list.push_back({int32_t(i), 1});
      }
    }
  }
  // Cached uses per item, kept up to date as vertices enter and leave the
  // cache; the items with any are ranked by ratio, then by position.
  std::vector<int32_t> hits(count, 0);
  std::vector<bool> placed(count, false);
  auto score = [&](size_t i) { return float(hits[i]) / weights[i]; };
  auto better = [](const std::pair<float, size_t>& a, const std::pair<float, size_t>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  std::set<std::pair<float, size_t>, decltype(better)> ranked(better);
  auto change = [&](int32_t vertex, int32_t sign) {
    for (const auto& [item, n] : near[size_t(vertex)]) {
      const size_t i = size_t(item);
      if (placed[i]) continue;
      if (hits[i] > 0) ranked.erase({score(i), i});
      hits[i] += sign * n;
      if (hits[i] > 0) ranked.insert({score(i), i});
    }
  };

  VertexCache cache(cacheSize);
  std::vector<size_t> order;
  order.reserve(count);
  size_t firstUnplaced = 0;
  size_t next = first < count ? first : 0;
  while (order.size() < count) {
    placed[next] = true;
    if (hits[next] > 0) ranked.erase({score(next), next});
    order.push_back(next);
    for (int32_t v : uses[next]) {
      if (cache.contains(v)) continue;
      const int32_t evicted = cache.entries().back();
      cache.add(v);
      if (evicted != kNone) change(evicted, -1);
      change(v, +1);
    }
    if (!ranked.empty()) {
      next = ranked.begin()->second;
    } else {
      // Nothing has a cached vertex: every ratio is 0, the first unplaced wins.
      while (firstUnplaced < count && placed[firstUnplaced]) ++firstUnplaced;
      next = firstUnplaced;
    }
  }
  return order;
}

std::vector<PrimitiveGroup> Builder::listOutput() const {
  PrimitiveGroup group;
  group.type = PrimitiveGroup::List;
  group.indices.reserve(faces_.size() * 3);
  auto emit = [&](int32_t face) {
    for (int32_t v : faces_[face].v) group.indices.push_back(uint16_t(v));
  };
  for (const std::vector<int32_t>& strip : ordered_) {
    for (int32_t face : strip) emit(face);
  }
  for (int32_t face : leftovers_) emit(face);
  std::vector<PrimitiveGroup> groups;
  groups.push_back(std::move(group));
  return groups;
}

void Builder::appendSequences(const std::vector<int32_t>& stripFaces,
                              std::vector<std::vector<uint16_t>>& out) const {
  // The vertex that makes `face` the next triangle of `seq` with its own
  // winding (triangle k of a strip is (s[k], s[k+1], s[k+2]) for even k and
  // (s[k+1], s[k], s[k+2]) for odd k), or kNone when it cannot follow.
  auto follower = [&](const std::vector<uint16_t>& seq, int32_t face) -> int32_t {
    const size_t k = seq.size() - 2;
    const int32_t p = seq[k], q = seq[k + 1];
    for (int32_t w : faces_[face].v) {
      const bool ok = (k % 2 == 0) ? sameTriangle(p, q, w, faces_[face].v)
                                   : sameTriangle(q, p, w, faces_[face].v);
      if (ok) return w;
    }
    return kNone;
  };
  size_t i = 0;
  while (i < stripFaces.size()) {
    const int32_t* v = faces_[stripFaces[i]].v;
    // Open the sequence so that the next two faces can follow: the vertex
    // the next face lacks first, then the shared vertex the face after lacks.
    // The builder grows strips without regard to winding, so the face may
    // need the odd position: then the sequence opens with a zero-area
    // triangle (s0, s0, s1) before (s1, s0, s2), which flips the parity.
    std::vector<uint16_t> seq{uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2])};
    if (i + 1 < stripFaces.size()) {
      const int32_t* next = faces_[stripFaces[i + 1]].v;
      const int32_t* after = i + 2 < stripFaces.size() ? faces_[stripFaces[i + 2]].v : nullptr;
      auto has = [](const int32_t* f, int32_t x) { return f[0] == x || f[1] == x || f[2] == x; };
      for (int r = 0; r < 3; ++r) {
        int32_t s0 = v[r], s1 = v[(r + 1) % 3], s2 = v[(r + 2) % 3];
        if (has(next, s0) || !has(next, s1) || !has(next, s2) || s1 == s2) continue;
        if (after != nullptr && has(after, s1) && !has(after, s2)) std::swap(s1, s2);
        if (sameTriangle(s0, s1, s2, v)) {
          seq = {uint16_t(s0), uint16_t(s1), uint16_t(s2)};
        } else {
          seq = {uint16_t(s0), uint16_t(s0), uint16_t(s1), uint16_t(s2)};
        }
        break;
      }
    }
    ++i;
    while (i < stripFaces.size()) {
      const int32_t w = follower(seq, stripFaces[i]);
      if (w == kNone) break;
      seq.push_back(uint16_t(w));
      ++i;
    }
    out.push_back(std::move(seq));
  }
}

std::vector<PrimitiveGroup> Builder::stripOutput() const {
  std::vector<std::vector<uint16_t>> sequences;
  for (const std::vector<int32_t>& strip : ordered_) appendSequences(strip, sequences);

  std::vector<PrimitiveGroup> groups;
  if (settings_.stitchStrips && !sequences.empty()) {
    PrimitiveGroup joined;
    joined.type = PrimitiveGroup::Strip;
    for (const std::vector<uint16_t>& seq : sequences) {
      if (!joined.indices.empty()) {
        // Zero-area joining triangles; keep the next sequence on an even
        // position so its triangles keep their winding.
        const bool odd = joined.indices.size() % 2 == 1;
        joined.indices.push_back(joined.indices.back());
        joined.indices.push_back(seq.front());
        if (odd) joined.indices.push_back(seq.front());
      }
      joined.indices.insert(joined.indices.end(), seq.begin(), seq.end());
    }
    groups.push_back(std::move(joined));
  } else {
    for (std::vector<uint16_t>& seq : sequences) {
      PrimitiveGroup group;
      group.type = PrimitiveGroup::Strip;
      group.indices = std::move(seq);
      groups.push_back(std::move(group));
    }
  }
  if (!leftovers_.empty()) {
    PrimitiveGroup list;
    list.type = PrimitiveGroup::List;
    for (int32_t face : leftovers_) {
      for (int32_t v : faces_[face].v) list.indices.push_back(uint16_t(v));
    }
    groups.push_back(std::move(list));
  }
  return groups;
}

std::vector<PrimitiveGroup> Builder::run() {
  if (faces_.empty()) return {};
  findAllStrips();
  splitAndOrder();
  return settings_.listsOnly ? listOutput() : stripOutput();
}

}  // namespace

StripSettings stripSettings() {
  StripSettings s;
  s.cacheSize = gCacheSize.load();
  s.stitchStrips = gStitch.load();
  s.minStripSize = gMinStripSize.load();
  s.listsOnly = gListsOnly.load();
  return s;
}

void setStripCacheSize(uint32_t entries) { gCacheSize = entries; }
void setStripStitching(bool stitch) { gStitch = stitch; }
void setStripMinSize(uint32_t triangles) { gMinStripSize = triangles; }
void setStripListsOnly(bool listsOnly) { gListsOnly = listsOnly; }

std::vector<PrimitiveGroup> generateStrips(const uint16_t* indices, size_t indexCount) {
  return generateStrips(indices, indexCount, stripSettings());
}

std::vector<PrimitiveGroup> generateStrips(const uint16_t* indices, size_t indexCount,
                                           const StripSettings& settings) {
  if (indices == nullptr || indexCount < 3) return {};
  Builder builder(indices, indexCount / 3, settings);
  return builder.run();
}

void reorderTriangleList(std::vector<uint16_t>& indices) {
  StripSettings settings = stripSettings();
  settings.listsOnly = true;
  std::vector<PrimitiveGroup> groups = generateStrips(indices.data(), indices.size(), settings);
  if (groups.empty()) return;
  // Same triangles, same count: a trailing incomplete triangle (never made by
  // meshes) is dropped.
  indices = std::move(groups.front().indices);
}

}  // namespace geometry
