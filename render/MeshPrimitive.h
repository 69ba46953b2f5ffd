#pragma once
// A drawable mesh: owns a krv::RobustMesh and derives from it pieces small
// enough to cull one by one (one or more per material slot, each under 1000
// triangles unless it cannot be split), each with unified vertex arrays and
// a cache-ordered triangle list. Pieces found visible are queued as
// RenderSubMesh elements into the buckets of their scene materials; their
// vertex-array objects are built at their first draw.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/MeshPiece.h"
#include "render/Primitive.h"
#include "render/RetainedModeData.h"
#include "render/RobustMesh.h"
#include "render/VertexArrayObject.h"

class MeshPrimitive : public Primitive {
 public:
  // Pieces with this many triangles are cut in two at the vertex mean.
  static constexpr uint32_t kSplitTriangleCount = 1000;  // triangles
  // Texture coordinate sets that get vertex-array objects.
  static constexpr uint32_t kDrawnTexCoordSets = 2;
  // Texture coordinate sets a piece arrays record has room for.
  static constexpr int kArraySets = 32;

  struct Piece {
    int32_t materialSlot = 0;
    std::unique_ptr<MeshPiece> data;  // owned
  };

  // The vertex-array objects and formats of one piece, built at its first
  // draw. Null until then; a kind the piece lacks stays null.
  struct PieceArrays {
    struct Array {
      std::unique_ptr<VertexArrayObject> object;  // owned
      std::unique_ptr<VertexArrayFormat> format;  // owned
      bool ready() const { return object && format; }
    };
    bool built = false;
    Array positions;
    Array colours;
    Array third;  // the third array kind: never filled
    std::array<Array, kArraySets> texCoords;
  };

  // One visible piece queued for its material.
  class RenderSubMesh : public RetainedModeData::Element {
   public:
    RenderSubMesh(MeshPrimitive* owner, uint32_t piece) : owner_(owner), piece_(piece) {}
    bool bindPositions() override;
    bool bindColours() override;
    bool bindTexCoords(int set) override;
    bool bindThirdArray() override;
    // Locks the arrays when compiled vertex arrays are available and draws
    // the piece's triangles.
    void draw(int32_t flags) override;

    MeshPrimitive* owner() const { return owner_; }
    uint32_t piece() const { return piece_; }

   private:
    MeshPrimitive* owner_;  // not owned: outlives the frame's buckets
    uint32_t piece_;        // index into the owner's pieces
  };

  MeshPrimitive();
  // Takes the mesh; pieces are made by rebuild.
  explicit MeshPrimitive(std::unique_ptr<krv::RobustMesh> mesh);
  ~MeshPrimitive() override;
  MeshPrimitive(const MeshPrimitive&) = delete;
  MeshPrimitive& operator=(const MeshPrimitive&) = delete;

  // The Primitive fields, then a byte 1 and the mesh record when there is a
  // mesh. Reading checks the mesh and rebuilds the pieces (no processing).
  void serialize(persistent_store& store, bool writing) override;
  void prepare() override;
  // Culls each piece's box carried by `matrix` against the camera's frustum
  // and queues a RenderSubMesh (depth = nearest box corner z) for the rest
  // into the bucket of the slot's scene material.
  void render(const Camera& camera, const Matrix44& matrix, RetainedModeData& buckets,
              int32_t flags) override;
  // Runs the mesh processing of `options` (RobustMesh bits) when `process`,
  // then remakes the pieces from the mesh and drops every piece's arrays.
  virtual void rebuild(bool process, uint8_t options);

  krv::RobustMesh* mesh() const { return mesh_.get(); }
  const std::vector<Piece>& pieces() const { return pieces_; }
  // Writable piece data, for code that changes vertex data in place (skins);
  // call positionsChanged afterwards.
  MeshPiece& pieceData(size_t piece) { return *pieces_[piece].data; }
  // Uploads a piece's positions again when its arrays exist.
  void positionsChanged(size_t piece);
  // Replaces the pieces by copies of `source`'s (slots, boxes and layout
  // kept); the arrays are built again at the next draw.
  void copyPiecesFrom(const MeshPrimitive& source);

  // The piece's arrays, building them first when needed (needs a context).
  PieceArrays& arrays(size_t piece);

 private:
  void buildArrays(size_t piece);

  std::unique_ptr<krv::RobustMesh> mesh_;  // owned, may be null
  std::vector<Piece> pieces_;
  std::vector<std::unique_ptr<PieceArrays>> pieceArrays_;  // owned, one per piece
};
