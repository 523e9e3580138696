// svg_circuit.h - a ladder drawing read back from its SVG as a circuit, as
// a ladder user reads it: the wires, the rails, each contact closed or open
// by its operand (power going through it left to right only), each coil
// and output tag a place where power is read, each box's power-flow pins
// and its ENO, and each NOT a gate that gives power on its right when its
// left has none. Only what the SVG document
// holds is read (the page model the writer was given is not looked at).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace svg_test {

// One element group of the drawing: its data attributes, its title and
// the texts it shows.
struct Element {
  std::string kind, variant, op, title, text;
  double x = 0, y = 0, w = 0, h = 0, wire = 0;
  std::vector<std::pair<double, double>> flowIn;
  std::pair<double, double> flowOut{0, 0};
};

struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Drawing {
  std::vector<Element> elements;
  std::vector<Segment> wires, rails;
};

inline std::string Unescape(const std::string& s) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [entity, c] : kEntities)
      if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        out += c;
        i += std::char_traits<char>::length(entity);
        done = true;
        break;
      }
    if (!done) out += s[i++];
  }
  return out;
}

// The value of attribute name in a start tag's text, "" when absent.
inline std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return Unescape(tag.substr(from, tag.find('"', from) - from));
}

inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  const char* p = text.c_str();
  for (char* end = nullptr;; p = end) {
    while (*p == ' ' || *p == ';') ++p;
    if (!*p) break;
    const double d = std::strtod(p, &end);
    if (end == p) break;
    v.push_back(d);
  }
  return v;
}

// The <line> elements of class cls between from and to.
inline std::vector<Segment> Lines(const std::string& svg, std::size_t from, std::size_t to,
                                  const std::string& cls) {
  std::vector<Segment> lines;
  for (std::size_t at = svg.find("<line ", from); at != std::string::npos && at < to;
       at = svg.find("<line ", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    if (Attribute(tag, "class") != cls) continue;
    lines.push_back({std::stod(Attribute(tag, "x1")), std::stod(Attribute(tag, "y1")),
                     std::stod(Attribute(tag, "x2")), std::stod(Attribute(tag, "y2"))});
  }
  return lines;
}

inline Drawing Read(const std::string& svg) {
  Drawing d;
  const std::size_t rails = svg.find("<g class=\"rails\">"), wires = svg.find("<g class=\"wires\">");
  if (rails != std::string::npos) d.rails = Lines(svg, rails, svg.find("</g>", rails), "r");
  if (wires != std::string::npos) d.wires = Lines(svg, wires, svg.find("</g>", wires), "w");
  for (std::size_t at = svg.find("<g class=\"el\""); at != std::string::npos;
       at = svg.find("<g class=\"el\"", at + 1)) {
    const std::size_t close = svg.find('>', at), end = svg.find("</g>", at);
    const std::string tag = svg.substr(at, close - at), body = svg.substr(close + 1, end - close - 1);
    Element e;
    e.kind = Attribute(tag, "data-kind");
    e.variant = Attribute(tag, "data-variant");
    e.op = Attribute(tag, "data-op");
    const std::vector<double> box = Numbers(Attribute(tag, "data-bbox"));
    if (box.size() == 4) {
      e.x = box[0];
      e.y = box[1];
      e.w = box[2];
      e.h = box[3];
    }
    e.wire = std::stod(Attribute(tag, "data-wire"));
    const std::vector<double> in = Numbers(Attribute(tag, "data-flow-in"));
    for (std::size_t k = 0; k + 1 < in.size(); k += 2) e.flowIn.emplace_back(in[k], in[k + 1]);
    const std::vector<double> out = Numbers(Attribute(tag, "data-flow-out"));
    if (out.size() == 2) e.flowOut = {out[0], out[1]};
    if (const std::size_t t = body.find("<title>"); t != std::string::npos)
      e.title = Unescape(body.substr(t + 7, body.find("</title>", t) - t - 7));
    for (std::size_t t = body.find("<text"); t != std::string::npos; t = body.find("<text", t + 1)) {
      const std::size_t from = body.find('>', t) + 1;
      e.text += (e.text.empty() ? "" : " ") + Unescape(body.substr(from, body.find("</text>", from) - from));
    }
    d.elements.push_back(std::move(e));
  }
  return d;
}

// The drawing as a circuit. Names of the places power is read at: a coil
// or output tag by its title, a box's power-flow pins "TITLE#n" (n counting
// EN as 0); a box's ENO is a source named by its title. A contact is named
// by its operand (a contact of a fixed bit, drawn without one, by the bit
// its title reads: "FS" the first scan, "ON" always on).
class Circuit {
 public:
  explicit Circuit(const Drawing& d) {
    for (const auto& w : d.wires) wires_.emplace_back(Id(w.x1, w.y1), Id(w.x2, w.y2));
    double left = 1e300;
    for (const auto& r : d.rails) left = std::min(left, r.x1);
    for (const auto& w : d.wires) {
      if (w.x1 == left) rail_.push_back(Id(w.x1, w.y1));
      if (w.x2 == left) rail_.push_back(Id(w.x2, w.y2));
    }
    for (const auto& e : d.elements) {
      const int l = Id(e.x, e.wire), r = Id(e.x + e.w, e.wire);
      if (e.kind == "contact") contacts_.push_back({l, r, ContactName(e), e.variant == "/"});
      else if (e.kind == "coil" || e.kind == "output") sinks_.emplace_back(e.title, l);
      else if (e.kind == "tag" && e.text == "NOT") gates_.push_back({l, r, e.x});
      else if (e.kind == "box" && !e.flowIn.empty()) {
        sources_.emplace_back(e.title, Id(e.flowOut.first, e.flowOut.second));
        for (std::size_t n = 0; n < e.flowIn.size(); ++n)
          sinks_.emplace_back(e.title + "#" + std::to_string(n), Id(e.flowIn[n].first, e.flowIn[n].second));
      }
    }
    std::sort(gates_.begin(), gates_.end(), [](const Gate& a, const Gate& b) { return a.x < b.x; });
  }

  // The names of the boxes' ENOs, each a source of power under a valuation.
  std::vector<std::string> Sources() const {
    std::vector<std::string> names;
    for (const auto& source : sources_) names.push_back(source.first);
    return names;
  }

  static std::string ContactName(const Element& e) {
    if (!e.op.empty()) return e.op;
    return e.title.find("FS") != std::string::npos || e.title.find("FIX") != std::string::npos
               ? "FS"
               : "ON";
  }

  // Power at each named place under a valuation of the contacts' names and
  // the boxes' outputs. Wires join what they touch; a closed contact leads
  // power from its left end to its right end only (never back: a path
  // that would run through a contact right to left is no path). A NOT is
  // taken left to right: its output has power when its input has none
  // from what lies left of it. Empty, with why set, when a NOT's input is
  // fed from its own right (the drawing is no left-to-right circuit).
  std::map<std::string, bool> Power(const std::map<std::string, bool>& values, std::string& why) {
    parent_.resize(ids_.size());
    for (std::size_t i = 0; i < parent_.size(); ++i) parent_[i] = static_cast<int>(i);
    for (const auto& [a, b] : wires_) Join(a, b);
    std::map<int, std::vector<int>> next;
    for (const auto& c : contacts_)
      if (values.at(c.name) != c.negated) next[Find(c.left)].push_back(Find(c.right));
    std::vector<int> seeds;
    for (int r : rail_) seeds.push_back(Find(r));
    for (const auto& [title, id] : sources_)
      if (values.at(title)) seeds.push_back(Find(id));
    auto reach = [&]() {
      std::set<int> fed(seeds.begin(), seeds.end());
      std::vector<int> todo(seeds);
      while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        if (const auto it = next.find(n); it != next.end())
          for (int m : it->second)
            if (fed.insert(m).second) todo.push_back(m);
      }
      return fed;
    };
    std::set<int> fed = reach();
    std::vector<bool> seen;
    for (const Gate& g : gates_) {
      seen.push_back(fed.count(Find(g.in)) != 0);
      if (!seen.back()) {
        seeds.push_back(Find(g.out));
        fed = reach();
      }
    }
    for (std::size_t i = 0; i < gates_.size(); ++i)
      if ((fed.count(Find(gates_[i].in)) != 0) != seen[i]) {
        why = "a NOT is fed from its own right";
        return {};
      }
    std::map<std::string, bool> power;
    for (const auto& [name, id] : sinks_) power[name] = fed.count(Find(id)) != 0;
    return power;
  }

 private:
  struct Contact {
    int left, right;
    std::string name;
    bool negated;
  };
  struct Gate {
    int in, out;
    double x;
  };
  int Id(double x, double y) {
    const auto key = std::make_pair(std::llround(x * 10), std::llround(y * 10));
    return ids_.emplace(key, static_cast<int>(ids_.size())).first->second;
  }
  int Find(int p) {
    while (parent_[static_cast<std::size_t>(p)] != p)
      p = parent_[static_cast<std::size_t>(p)] =
          parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(p)])];
    return p;
  }
  void Join(int a, int b) { parent_[static_cast<std::size_t>(Find(a))] = Find(b); }

  std::map<std::pair<long long, long long>, int> ids_;
  std::vector<std::pair<int, int>> wires_;
  std::vector<int> rail_;
  std::vector<Contact> contacts_;
  std::vector<Gate> gates_;
  std::vector<std::pair<std::string, int>> sinks_, sources_;
  std::vector<int> parent_;
};

}  // namespace svg_test
