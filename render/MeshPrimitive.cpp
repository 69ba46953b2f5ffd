// MeshPrimitive: pieces, culling and drawing.
#include "render/MeshPrimitive.h"

#include <algorithm>

#include "core/Errors.h"
#include "core/Log.h"
#include "render/Camera.h"
#include "render/GL.h"
#include "render/MeshPrimitive_build.h"

MeshPrimitive::MeshPrimitive() = default;

MeshPrimitive::MeshPrimitive(std::unique_ptr<krv::RobustMesh> mesh) : mesh_(std::move(mesh)) {}

MeshPrimitive::~MeshPrimitive() = default;

void MeshPrimitive::prepare() {}

void MeshPrimitive::rebuild(bool process, uint8_t options) {
  if (!mesh_) return;
  // Converters hand over meshes that nothing has checked; cutting or drawing
  // an index outside its channel would read past the arrays.
  const std::string problem = mesh_->validate();
  if (!problem.empty()) {
    krv::log("MeshPrimitive: mesh refused, %s", problem.c_str());
    // A refused mesh leaves no pieces, so render queues nothing until a later rebuild succeeds.
    pieces_.clear();
    pieceArrays_.clear();
    return;
  }
  // Processing runs only after validation, so it only sees a checked mesh.
  if (process) mesh_->process(options);

  localBox = mesh_->bounds;
  std::vector<Piece> bySlot = meshbuild::splitByMaterial(*mesh_);
  // Entries for slots that get no piece below are not reset here.
  subMeshBoxes.resize(mesh_->materialCount);
  pieces_.clear();
  for (Piece& piece : bySlot) {
    // A slot outside the material count has no sub-mesh box; its pieces are
    // still made (and draw when the index list names a material for them).
    if (piece.materialSlot >= 0 && size_t(piece.materialSlot) < subMeshBoxes.size()) {
      subMeshBoxes[size_t(piece.materialSlot)] = piece.data->box;
    }
    // pieces_ is filled only through addPiece, so its final length is known only after this loop.
    meshbuild::addPiece(piece.materialSlot, std::move(piece.data), pieces_);
  }
  pieceArrays_.clear();
  // Makes one empty, unbuilt record per piece, index for index with pieces_. The old vertex-array
  // objects are dropped, and arrays() builds new ones at the next draw.
  for (size_t i = 0; i < pieces_.size(); ++i) pieceArrays_.push_back(std::make_unique<PieceArrays>());
}

void MeshPrimitive::render(const Camera& camera, const Matrix44& matrix, RetainedModeData& buckets,
                           int32_t flags) {
  const ClipVolume& frustum = camera.frustum();
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& piece = pieces_[i];
    const int32_t material = sceneMaterial(piece.materialSlot);
    if (material < 0) continue;  // a slot the scene gave no material

    const OBox box = OBox::fromTransformed(piece.data->box, matrix);
    if (frustum.rejectsOrientedBox(box)) continue;
    Vector3 corners[8];
    box.corners(corners);
    float depth = corners[0].z;
    // The queued depth is the smallest z of the eight transformed corners: corners at z 3 to 7
    // give depth 3.
    for (const Vector3& c : corners) depth = std::min(depth, c.z);

    auto element = std::make_unique<RenderSubMesh>(this, uint32_t(i));
    element->depth = depth;
    // Builds the piece's vertex-array objects now if they are missing, so they exist before the
    // bucket binds them. This needs a current context.
    arrays(i);
    buckets.add(material, std::move(element), flags, matrix);
  }
}

MeshPrimitive::PieceArrays& MeshPrimitive::arrays(size_t piece) {
  KRV_ASSERT(piece < pieceArrays_.size());
  PieceArrays& record = *pieceArrays_[piece];
  // A record is built once, then reused until rebuild or copyPiecesFrom replace the records.
  if (!record.built) buildArrays(piece);
  return record;
}

void MeshPrimitive::buildArrays(size_t index) {
  PieceArrays& record = *pieceArrays_[index];
  const MeshPiece& piece = *pieces_[index].data;
  record = PieceArrays{};
  // built is set before the arrays are made, so a record is built at most once, even if some of
  // its arrays stay null.
  record.built = true;
  const size_t v = piece.vertexCount;

  auto make = [&](PieceArrays::Array& array, const void* data, size_t bytes, GLenum kind, GLint components,
                  GLenum type) {
    array.object = createVertexArrayObject(bytes);
    array.object->upload(0, bytes, data);
    array.format = std::make_unique<VertexArrayFormat>();
    array.format->add(kind, components, type);
  };
  make(record.positions, piece.positions.data(), v * 3 * sizeof(float), GL_VERTEX_ARRAY, 3, GL_FLOAT);
  if (piece.hasColours()) {
    // The colours take 4 bytes per vertex: 100 vertices give 400 bytes.
    make(record.colours, piece.colours.data(), v * 4, GL_COLOR_ARRAY, 4, GL_UNSIGNED_BYTE);
  }
  // Only the first two sets get objects, and never more than the piece holds. With
  // texCoordSetCount 5, sets 0 and 1 are made, and bindTexCoords returns false for the rest.
  const uint32_t sets = std::min<uint32_t>(piece.texCoordSetCount, kDrawnTexCoordSets);
  for (uint32_t s = 0; s < sets && s < piece.texCoords.size(); ++s) {
    make(record.texCoords[s], piece.texCoords[s].data(), v * 2 * sizeof(float), GL_TEXTURE_COORD_ARRAY, 2,
         GL_FLOAT);
  }
}

void MeshPrimitive::positionsChanged(size_t piece) {
  if (piece >= pieces_.size()) return;
  PieceArrays& record = *pieceArrays_[piece];
  // Before the first draw there is nothing to update; the later build uploads the current
  // positions.
  if (!record.built || !record.positions.object) return;
  const MeshPiece& data = *pieces_[piece].data;
  // The upload writes every current position from offset 0, so it counts on the piece still having
  // the vertex count the object was made with.
  record.positions.object->upload(0, data.positions.size() * sizeof(float), data.positions.data());
}

void MeshPrimitive::copyPiecesFrom(const MeshPrimitive& source) {
  // Copying from itself would clear the source before reading it.
  if (&source == this) return;
  pieces_.clear();
  pieceArrays_.clear();
  for (const Piece& piece : source.pieces_) {
    // Each MeshPiece is copied in full; mesh_, localBox and subMeshBoxes stay this object's own.
    pieces_.push_back({piece.materialSlot, std::make_unique<MeshPiece>(*piece.data)});
    pieceArrays_.push_back(std::make_unique<PieceArrays>());
  }
}

// --- RenderSubMesh -----------------------------------------------------------------------

bool MeshPrimitive::RenderSubMesh::bindPositions() {
  // A queued element holds only an index, so each bind checks it against the current pieces before
  // arrays() builds or fetches the record.
  if (piece_ >= owner_->pieces_.size()) return false;
  PieceArrays::Array& array = owner_->arrays(piece_).positions;
  if (!array.ready()) return false;
  return bindFormat(*array.object, *array.format, 0, owner_->pieces_[piece_].data->vertexCount);
}

bool MeshPrimitive::RenderSubMesh::bindColours() {
  if (piece_ >= owner_->pieces_.size()) return false;
  PieceArrays::Array& array = owner_->arrays(piece_).colours;
  if (!array.ready()) return false;
  return bindFormat(*array.object, *array.format, 0, owner_->pieces_[piece_].data->vertexCount);
}

bool MeshPrimitive::RenderSubMesh::bindTexCoords(int set) {
  if (set < 0 || set >= kArraySets || piece_ >= owner_->pieces_.size()) return false;
  PieceArrays::Array& array = owner_->arrays(piece_).texCoords[size_t(set)];
  if (!array.ready()) return false;
  return bindFormat(*array.object, *array.format, 0, owner_->pieces_[piece_].data->vertexCount);
}

bool MeshPrimitive::RenderSubMesh::bindThirdArray() {
  if (piece_ >= owner_->pieces_.size()) return false;
  // buildArrays never fills third, so for records it built this returns false.
  PieceArrays::Array& array = owner_->arrays(piece_).third;
  if (!array.ready()) return false;
  return bindFormat(*array.object, *array.format, 0, owner_->pieces_[piece_].data->vertexCount);
}

void MeshPrimitive::RenderSubMesh::draw(int32_t /*flags*/) {
  if (piece_ >= owner_->pieces_.size()) return;
  const MeshPiece& piece = *owner_->pieces_[piece_].data;
  const bool lock = has_EXT_compiled_vertex_array && glLockArraysEXT != nullptr && glUnlockArraysEXT != nullptr;
  // The lock covers vertices 0 to vertexCount - 1 and is held only for this one draw call.
  if (lock) glLockArraysEXT(0, GLsizei(piece.vertexCount));
  drawMeshPiece(piece);
  if (lock) glUnlockArraysEXT();
}
