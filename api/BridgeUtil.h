#pragma once

#include <string>

#include "bridge/host/CefV8.h"

// The shared pieces every script object is built from: method tables and their
// registration and lookup, text wrapping, argument-error texts, the error
// object and readers for option objects.

namespace nimbral {

// Member kinds of a method table.
enum MemberKind : int32_t {
  kMemberFunction = 1,
  kMemberReadOnlyProperty = 2,
  kMemberReadWriteProperty = 3,
};

// One row of a method table. Tables are constant arrays sorted by strcmp of
// the names, without duplicates; a row's index is the case label of the
// object's handler and accessor.
struct MemberEntry {
  const char* name;
  int32_t kind;
};

extern const char kInvalidArgumentCount[];     // "invalid argument count"
extern const char kInvalidArgumentType[];      // "invalid argument type"
extern const char kInvalidArrayElementType[];  // "invalid argument type in array element"

// Text wrapping. An absent text gives an empty string and back.
CefString MakeString(const char* utf8);
CefString MakeString(const std::string& utf8);
std::string ToUtf8(const CefString& text);
void SetException(CefString& exception, const char* utf8);

// Registration; each property is set read-only unless said otherwise.
void AddFunction(CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Handler> handler, const char* name);
void AddValue(CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value> value, const char* name);
// Kind 1 → AddFunction; kind 2 → accessor property, read-only; kind 3 →
// accessor property, writable; any other kind → skipped.
void AddMembers(CefRefPtr<CefV8Value> object, const MemberEntry* table, int count,
                CefRefPtr<CefV8Handler> handler);

// Binary search by strcmp; the index of `name` or -1.
int FindMember(const MemberEntry* table, int count, const char* name);
int FindName(const char* const* names, int count, const char* name);

// {code, domain[, fullDescription][, localizedDescription]}, all read-only;
// the descriptions only when not empty.
CefRefPtr<CefV8Value> MakeErrorObject(const CefString& domain, int code,
                                      const CefString& full_description,
                                      const CefString& localized_description);
CefRefPtr<CefV8Value> MakeErrorObject(const char* domain, int code, const char* full_description,
                                      const char* localized_description);

// Option readers for plain objects; `object` may be null. They take the
// value's integer, boolean or string conversion without checking its type.
int32_t GetIntOption(CefRefPtr<CefV8Value> object, const char* key, int32_t default_value);
bool GetBoolOption(CefRefPtr<CefV8Value> object, const char* key, bool default_value);
CefString GetStringOption(CefRefPtr<CefV8Value> object, const char* key, const char* default_text);
bool GetValueOption(CefRefPtr<CefV8Value> object, const char* key, CefRefPtr<CefV8Value>& value);

}  // namespace nimbral
