#ifndef ZYKHOST_SCENE_H
#define ZYKHOST_SCENE_H

#include <maya/MObject.h>
#include <maya/MVector.h>

#include <memory>
#include <string>
#include <vector>

namespace zykhost {

namespace detail {
struct node;
}  // namespace detail

/// An in-memory scene: the world node and the DAG below it, each node with its attributes.
///
/// A scene is a handle: copies share the same nodes. Nodes are MObjects, so the host API's
/// function sets work on them directly. Every call taking a node throws host_error when the
/// object is not a node.
class scene {
 public:
  /// A scene holding only the world node.
  scene();

  /// The world node (API type kWorld, full path name "").
  MObject world() const;
  /// Appends a child under parent. The name must be non-empty and free of '|' and zero
  /// bytes; the API type lies in 0..1023 (an MFn::Type value).
  MObject add_node(const MObject& parent, const std::string& name, int api_type);

  /// Sets a per-object number attribute (read with MPlug::asDouble).
  void set_number(const MObject& node, const std::string& attribute, double value);
  /// Sets a vector array data attribute (API type kVectorArrayData).
  void set_vectors(const MObject& node, const std::string& attribute, std::vector<MVector> values);
  /// Sets a double array data attribute (API type kDoubleArrayData).
  void set_doubles(const MObject& node, const std::string& attribute, std::vector<double> values);

 private:
  friend void set_current_scene(const scene& s);
  friend scene current_scene();
  std::shared_ptr<detail::node> world_;
};

/// Makes s the scene that MItDag walks from now on.
void set_current_scene(const scene& s);
/// The scene MItDag walks; an empty one until set_current_scene.
scene current_scene();

}  // namespace zykhost

#endif
