// script_compiler (library), file layer: path parts and absolute paths.
#include "files/path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/stagedfile.h"

namespace pvrc {
namespace {

bool issep(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

bool startsnocase(std::u16string_view s, std::u16string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(s[i]) != upper(prefix[i])) return false;
  return true;
}

size_t findsep(std::u16string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (issep(s[i])) return i;
  return std::u16string_view::npos;
}

PathPart part(TextString& path, size_t start, size_t length) {
  return PathPart{TextString(path, start, length), start, length, &path};
}

size_t rootlength(std::u16string_view p) {
  constexpr size_t npos = std::u16string_view::npos;
  if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') {
    size_t server = findsep(p, 2);
    if (server == npos) return p.size();
    size_t share = findsep(p, server + 1);
    return share == npos ? p.size() : share;
  }
  if (startsnocase(p, u"http://")) {
    size_t host = findsep(p, 7);
    return host == npos ? p.size() : host;
  }
  if (p.size() >= 2 && p[1] == u':') return 2;
  return 0;
}

size_t directorylength(std::u16string_view p) {
  size_t root = rootlength(p);
  size_t last = std::u16string_view::npos;
  for (size_t i = p.size(); i-- > 0;)
    if (issep(p[i])) {
      last = i;
      break;
    }
  if (last == std::u16string_view::npos || last < root) return root;
  return last + 1;
}

}  // namespace

// Works on a copy of the new text. Replacing "\lib\" with "obj" writes "\obj\"; replacing a lone
// "\" with nothing leaves one "\", since the inserted one also serves as the end. Text and length
// are then updated so the part can be replaced again, but other parts taken from the same path
// keep their old positions.
void PathPart::replace(const TextString& with) {
  std::u16string t(with.view());
  if (length > 0 && issep(text[0]) && (t.empty() || !issep(t.front()))) t.insert(t.begin(), text[0]);
  if (length > 0 && issep(text[length - 1]) && (t.empty() || !issep(t.back())))
    t += text[length - 1];
  path->replace(start, length, t);
  text = TextString(std::u16string_view(t));
  length = t.size();
}

PathPart PathFileName(TextString& path) {
  size_t d = directorylength(path.view());
  return part(path, d, path.length() - d);
}

// The extension includes its dot: ".gz" for "a.tar.gz". A dot in a directory does not count, so
// "lib.d/a" gives an empty part at the end, where replace appends.
PathPart PathExtension(TextString& path) {
  std::u16string_view p = path.view();
  size_t dot = p.rfind(u'.');
  size_t d = directorylength(p);
  if (dot == std::u16string_view::npos || dot < d) return part(path, p.size(), 0);
  return part(path, dot, p.size() - dot);
}

bool PathIsInternet(const TextString& path) {
  return startsnocase(path.view(), u"http://") || startsnocase(path.view(), u"https://");
}

bool samefile(const TextString& a, const TextString& b) {
  if (a == b) return true;
  std::string na = a.narrow(), nb = b.narrow();
  return platform::SameFile(na, nb) ||
         platform::ResolveOutputPath(na) == platform::ResolveOutputPath(nb);
}

void PathFull(TextString& path) {
  LastErrorGuard guard;
  if (PathIsInternet(path)) return;
  std::u16string p(path.view());
  for (char16_t& c : p)
    if (c == u'\\') c = u'/';
  // Noted now because splitting into steps drops empty ones, and the final separator with them.
  bool trailing = !p.empty() && p.back() == u'/';
  std::u16string prefix;
  if (p.size() >= 2 && p[1] == u':') {
    // A drive path stays on its drive; only its steps are resolved.
    prefix = p.substr(0, 2);
    // "C:a" has no separator after the drive, so it stays relative and comes out as "C:a".
    p = p.substr(2);
  } else if (p.empty() || p[0] != u'/') {
    // If getcwd fails, the path stays relative and is still tidied.
    std::string cwd(4096, '\0');
    if (getcwd(cwd.data(), cwd.size()) != nullptr) {
      cwd.resize(cwd.find('\0'));
      p = widen(cwd) + u"/" + p;
    }
  }
  bool absolute = !p.empty() && p[0] == u'/';
  std::vector<std::u16string> steps;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(u'/', i);
    if (j == std::u16string::npos) j = p.size();
    std::u16string step = p.substr(i, j - i);
    // A ".." removes the step before it. At the root it is dropped, so "/../a" gives "/a"; a
    // relative path keeps the leading ones, as nothing is known to remove. "C:\a\..\b\" ends as
    // "C:/b/".
    if (step == u"..") {
      if (!steps.empty() && steps.back() != u"..")
        steps.pop_back();
      else if (!absolute)
        steps.push_back(step);
    } else if (!step.empty() && step != u".") {
      steps.push_back(step);
    }
    i = j + 1;
  }
  std::u16string out = prefix;
  if (absolute) out += u'/';
  for (size_t k = 0; k < steps.size(); ++k) {
    if (k) out += u'/';
    out += steps[k];
  }
  // With no steps left the root already ends in "/", so a second one is not added.
  if (trailing && !steps.empty()) out += u'/';
  path = TextString(std::u16string_view(out));
}

}  // namespace pvrc
