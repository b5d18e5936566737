#ifndef ZYKHOST_SRC_OBJECTS_H
#define ZYKHOST_SRC_OBJECTS_H

// What MObjects point at: scene nodes, data objects and plug-in records.

#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MVectorArray.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zykhost {
namespace detail {

struct object {
  enum class kind { node, vector_data, double_data, plugin };

  object(kind k, int t) : what(k), api_type(t) {}
  virtual ~object() = default;

  kind what;
  int api_type;
};

/// Array values are never changed once set: setting an attribute replaces the pointer, so
/// data objects made earlier share the old values and still show them.
using vector_values = std::shared_ptr<const std::vector<MVector>>;
using double_values = std::shared_ptr<const std::vector<double>>;

/// One attribute's value: a number, vector array data or double array data.
struct attribute {
  enum class kind { number, vectors, doubles };

  kind what = kind::number;
  double number = 0.0;
  vector_values vectors;  ///< set when what is vectors
  double_values doubles;  ///< set when what is doubles
};

struct node : object {
  node(int type, std::string node_name, std::string full_path)
      : object(kind::node, type), name(std::move(node_name)), path(std::move(full_path)) {}
  node(const node&) = delete;
  node& operator=(const node&) = delete;

  // Releases the subtree one node at a time: letting each child's destructor free its own
  // children would recurse as deep as the tree and overflow the stack on a long chain.
  ~node() override {
    std::vector<std::shared_ptr<node>> pending = std::move(children);
    while (!pending.empty()) {
      std::shared_ptr<node> n = std::move(pending.back());
      pending.pop_back();
      // A node still held elsewhere keeps its children; its last holder frees them.
      if (n.use_count() == 1) {
        for (std::shared_ptr<node>& child : n->children) pending.push_back(std::move(child));
        n->children.clear();
      }
    }
  }

  std::string name;
  std::string path;  ///< "" for the world node, else the parent's path, '|', the name
  std::vector<std::shared_ptr<node>> children;
  /// Kept in shared_ptrs so that plugs stay valid while the node lives.
  std::map<std::string, std::shared_ptr<attribute>> attributes;
};

/// A data object: shares the attribute's values as they were when it was made.
struct vector_data : object {
  explicit vector_data(vector_values v)
      : object(kind::vector_data, MFn::kVectorArrayData), values(std::move(v)) {}
  vector_values values;
};

struct double_data : object {
  explicit double_data(double_values v)
      : object(kind::double_data, MFn::kDoubleArrayData), values(std::move(v)) {}
  double_values values;
};

/// The object a plug-in's entry points receive; its commands are registered under it.
struct plugin : object {
  explicit plugin(std::string file) : object(kind::plugin, MFn::kInvalid), path(std::move(file)) {}

  std::string path;
  bool initializing = false;
  std::string vendor, version, required_api_version;
};

/// Reaches the private parts of the API classes.
struct access {
  static MObject make(std::shared_ptr<const object> o) { return MObject(std::move(o)); }
  static const object* get(const MObject& o) { return o.object_.get(); }
  static const std::shared_ptr<const object>& shared(const MObject& o) { return o.object_; }

  static std::vector<MVector>& values(MVectorArray& a) { return a.values_; }
  static const std::vector<MVector>& values(const MVectorArray& a) { return a.values_; }
  static std::vector<double>& values(MDoubleArray& a) { return a.values_; }
  static const std::vector<double>& values(const MDoubleArray& a) { return a.values_; }
  static std::vector<int>& values(MIntArray& a) { return a.values_; }

  static void set(MPlug& p, std::shared_ptr<const attribute> a) { p.attribute_ = std::move(a); }
  static const attribute* get(const MPlug& p) { return p.attribute_.get(); }
};

/// The node an object refers to, or null.
inline const node* as_node(const MObject& o) {
  const object* p = access::get(o);
  return p && p->what == object::kind::node ? static_cast<const node*>(p) : nullptr;
}

/// The shared node an object refers to, or null.
inline std::shared_ptr<const node> shared_node(const MObject& o) {
  return as_node(o) ? std::static_pointer_cast<const node>(access::shared(o)) : nullptr;
}

/// True for a node of type particle or nParticle.
inline bool is_particle_type(int t) {
  return t == MFn::kParticle || t == MFn::kNParticle;
}

/// True when function sets of type work on an object of API type api_type.
inline bool has_fn(int api_type, MFn::Type type) {
  if (type == MFn::kInvalid) return false;
  // An nParticle node is also a particle node.
  if (type == MFn::kParticle) return is_particle_type(api_type);
  return api_type == type;
}

/// Writes an optional status out-parameter.
inline void set_status(MStatus* out, MStatus::MStatusCode code) {
  if (out) *out = code;
}

}  // namespace detail
}  // namespace zykhost

#endif
