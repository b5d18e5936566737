#include "objects.h"
#include "registry.h"

#include <zykhost/host_error.h>
#include <zykhost/scene.h>

#include <memory>
#include <utility>

namespace zykhost {
namespace {

using detail::attribute;
using detail::node;

std::shared_ptr<node> make_world() {
  return std::make_shared<node>(MFn::kWorld, "world", "");
}

std::shared_ptr<node>& current() {
  static std::shared_ptr<node> world = make_world();
  return world;
}

/// The node an object refers to, for changing it; throws when it is not a node.
node& writable(const MObject& o) {
  if (!detail::as_node(o)) throw host_error("scene: the object is not a scene node");
  // Scene nodes are made non-const by the scene; MObjects only hand them out as const.
  return const_cast<node&>(*detail::as_node(o));
}

attribute& attribute_of(const MObject& o, const std::string& name) {
  if (name.empty()) throw host_error("scene: an attribute name must not be empty");
  std::shared_ptr<attribute>& a = writable(o).attributes[name];
  if (!a) a = std::make_shared<attribute>();
  return *a;
}

}  // namespace

scene::scene() : world_(make_world()) {}

MObject scene::world() const {
  return detail::access::make(world_);
}

MObject scene::add_node(const MObject& parent, const std::string& name, int api_type) {
  node& p = writable(parent);
  if (name.empty() || name.find_first_of(std::string("|\0", 2)) != std::string::npos) {
    throw host_error("scene: a node name must be non-empty and free of '|' and zero bytes, not \"" +
                     name + "\"");
  }
  if (api_type < 0 || api_type > 1023) {
    throw host_error("scene: API type " + std::to_string(api_type) + " is not in 0..1023");
  }
  p.children.push_back(std::make_shared<node>(api_type, name, p.path + "|" + name));
  return detail::access::make(p.children.back());
}

void scene::set_number(const MObject& n, const std::string& name, double value) {
  attribute& a = attribute_of(n, name);
  a = attribute();
  a.number = value;
}

// The values are shared before the attribute changes, so a failed allocation leaves it as
// it was.
void scene::set_vectors(const MObject& n, const std::string& name, std::vector<MVector> values) {
  auto shared = std::make_shared<const std::vector<MVector>>(std::move(values));
  attribute& a = attribute_of(n, name);
  a = attribute();
  a.what = attribute::kind::vectors;
  a.vectors = std::move(shared);
}

void scene::set_doubles(const MObject& n, const std::string& name, std::vector<double> values) {
  auto shared = std::make_shared<const std::vector<double>>(std::move(values));
  attribute& a = attribute_of(n, name);
  a = attribute();
  a.what = attribute::kind::doubles;
  a.doubles = std::move(shared);
}

void set_current_scene(const scene& s) {
  current() = s.world_;
}

scene current_scene() {
  scene s;
  s.world_ = current();
  return s;
}

namespace detail {

std::shared_ptr<const node> current_world() {
  return current();
}

}  // namespace detail
}  // namespace zykhost
