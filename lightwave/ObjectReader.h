#pragma once
// The LightWave object reader: an IFF "FORM" of type "LWO2" into points,
// triangles tagged by surface, surfaces with their texture layers, clips and
// vertex maps, and from those into a krv::RobustMesh with positions, corner
// colours and up to two texture coordinate channels.
//
// Errors (lightwave/Failure.h) log "Error !! ..." and throw false; the
// surfaces a failed read added to its context are taken back, so nothing
// half-built stays behind. Unsupported parts are skipped with a warning.
// Besides the format's own errors, a file is refused for any chunk or
// sub-chunk longer than what holds it, a field cut by its chunk's end
// ("Corrupted IFF length."), a point, polygon or tag index past what the
// file has given so far, and a damaged count that runs out of memory.
//
// The reader tessellates polygons of more than three points with GLU's
// tessellator through the GL entry-point table (render/GL.h); it binds the
// libraries itself when nothing has yet. Loads must not overlap: the current
// context is process-wide.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lightwave/ImportContext.h"
#include "lightwave/InputStream.h"
#include "lightwave/ObjectData.h"
#include "render/MeshPrimitive.h"
#include "render/RobustMesh.h"

namespace LW {

// The form types the reader tells apart.
enum class FormType {
  kLWO2,   // read
  kLWOB,   // recognised, gives no mesh
  kOther,  // an IFF form of another type
};

// Reads the file (through the context's search directories) into `object`,
// making the object's surfaces in `context`. Returns the form type: only
// kLWO2 fills `object`. Throws false on a reader error.
FormType readObject(const std::string& fileName, ImportContext& context, ObjectData& object);
// The same from bytes already in memory; `fileName` names the object (the
// surface keys start with it).
FormType readObject(InputStream& input, const std::string& fileName, ImportContext& context,
                    ObjectData& object);

// The mesh of a read object (surfaces from `context`): positions and
// triangles with their tag as material slot and the tag count as slot count,
// corner colours, texture coordinates. Throws false on a texture layer the
// mesh cannot map ("VMAP name is empty !!", "Unknown VMAP : '%s' !",
// "Unknown mapping type!!").
std::unique_ptr<krv::RobustMesh> buildMesh(const ObjectData& object, const ImportContext& context);

// A file as a mesh with a context of its own (holding the search directory,
// if given) that dies with the load. Null when the form type is not "LWO2".
// Throws false on a reader error.
std::unique_ptr<krv::RobustMesh> loadRobustMesh(const std::string& fileName,
                                                const std::optional<std::string>& searchDirectory = {});

// A file as a drawable mesh whose surfaces stay in `context`: material slot
// i of the primitive is named after the surface of tag i, the primitive is
// rebuilt with processing and options 0. Null for an "LWOB" file; an IFF
// form of another type is the error "This is not LWO file.". Throws false on
// a reader error.
std::unique_ptr<MeshPrimitive> loadMeshPrimitive(const std::string& fileName, ImportContext& context);
// The same with the current context (setCurrentContext); one is needed.
std::unique_ptr<MeshPrimitive> loadMeshPrimitive(const std::string& fileName);

// Texture coordinates (s, t) of the corner at point `point` (index
// `pointIndex`) of polygon `polygon`, whose face normal is `normal`, for one
// layer. Throws false like buildMesh.
Vector2 textureCoordinates(const TextureLayer& layer, const ObjectData& object, uint32_t polygon,
                           uint32_t pointIndex, const Vector3& point, const Vector3& normal);

}  // namespace LW
