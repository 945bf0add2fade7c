#include "api/BridgeUtil.h"

#include <cstring>

namespace nimbral {

const char kInvalidArgumentCount[] = "invalid argument count";
const char kInvalidArgumentType[] = "invalid argument type";
const char kInvalidArrayElementType[] = "invalid argument type in array element";

CefString MakeString(const char* utf8) { return CefString(utf8 ? utf8 : ""); }

CefString MakeString(const std::string& utf8) { return CefString(utf8); }

std::string ToUtf8(const CefString& text) { return text.ToString(); }

void SetException(CefString& exception, const char* utf8) { exception = MakeString(utf8); }

void AddFunction(CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Handler> handler, const char* name) {
  object->SetValue(MakeString(name), CefV8Value::CreateFunction(MakeString(name), handler),
                   V8_PROPERTY_ATTRIBUTE_READONLY);
}

void AddValue(CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value> value, const char* name) {
  object->SetValue(MakeString(name), value, V8_PROPERTY_ATTRIBUTE_READONLY);
}

void AddMembers(CefRefPtr<CefV8Value> object, const MemberEntry* table, int count,
                CefRefPtr<CefV8Handler> handler) {
  for (int i = 0; i < count; ++i) {
    switch (table[i].kind) {
      case kMemberFunction:
        AddFunction(object, handler, table[i].name);
        break;
      case kMemberReadOnlyProperty:
        object->SetValue(MakeString(table[i].name), V8_ACCESS_CONTROL_DEFAULT,
                         V8_PROPERTY_ATTRIBUTE_READONLY);
        break;
      case kMemberReadWriteProperty:
        object->SetValue(MakeString(table[i].name), V8_ACCESS_CONTROL_DEFAULT,
                         V8_PROPERTY_ATTRIBUTE_NONE);
        break;
      default:
        break;
    }
  }
}

namespace {

template <typename NameOf>
int BinarySearch(int count, const char* name, NameOf name_of) {
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int order = std::strcmp(name_of(mid), name);
    if (order < 0) {
      lo = mid + 1;
    } else if (order > 0) {
      hi = mid - 1;
    } else {
      return mid;
    }
  }
  return -1;
}

}  // namespace

int FindMember(const MemberEntry* table, int count, const char* name) {
  return BinarySearch(count, name, [table](int i) { return table[i].name; });
}

int FindName(const char* const* names, int count, const char* name) {
  return BinarySearch(count, name, [names](int i) { return names[i]; });
}

CefRefPtr<CefV8Value> MakeErrorObject(const CefString& domain, int code,
                                      const CefString& full_description,
                                      const CefString& localized_description) {
  CefRefPtr<CefV8Value> error = CefV8Value::CreateObject(nullptr);
  error->SetValue("code", CefV8Value::CreateInt(code), V8_PROPERTY_ATTRIBUTE_READONLY);
  error->SetValue("domain", CefV8Value::CreateString(domain), V8_PROPERTY_ATTRIBUTE_READONLY);
  if (!full_description.empty()) {
    error->SetValue("fullDescription", CefV8Value::CreateString(full_description),
                    V8_PROPERTY_ATTRIBUTE_READONLY);
  }
  if (!localized_description.empty()) {
    error->SetValue("localizedDescription", CefV8Value::CreateString(localized_description),
                    V8_PROPERTY_ATTRIBUTE_READONLY);
  }
  return error;
}

CefRefPtr<CefV8Value> MakeErrorObject(const char* domain, int code, const char* full_description,
                                      const char* localized_description) {
  return MakeErrorObject(MakeString(domain), code, MakeString(full_description),
                         MakeString(localized_description));
}

bool GetValueOption(CefRefPtr<CefV8Value> object, const char* key, CefRefPtr<CefV8Value>& value) {
  if (!object || !object->IsObject() || !object->HasValue(MakeString(key))) return false;
  value = object->GetValue(MakeString(key));
  return value != nullptr;
}

int32_t GetIntOption(CefRefPtr<CefV8Value> object, const char* key, int32_t default_value) {
  CefRefPtr<CefV8Value> value;
  return GetValueOption(object, key, value) ? value->GetIntValue() : default_value;
}

bool GetBoolOption(CefRefPtr<CefV8Value> object, const char* key, bool default_value) {
  CefRefPtr<CefV8Value> value;
  return GetValueOption(object, key, value) ? value->GetBoolValue() : default_value;
}

CefString GetStringOption(CefRefPtr<CefV8Value> object, const char* key, const char* default_text) {
  CefRefPtr<CefV8Value> value;
  return GetValueOption(object, key, value) ? value->GetStringValue() : MakeString(default_text);
}

}  // namespace nimbral
