#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/protocol/WireMessages.h"

namespace nimbral {
namespace wire {
class FlatValueReader;
}  // namespace wire

// The page's value codec for one script context: turns script values into
// wire values and back within the limits of one message. Host objects become
// proxies and page functions are kept by id, through the helpers of
// bridge.js, which it also lends to the context's other classes. Uses only the
// JavaScriptCore GLib API.
class PageCodec {
 public:
  // What one message may still carry while its values are converted.
  using Budget = wire::ValueBudget;

  // `context`, `helpers` (bridge.js's helper object) and `global` are the
  // caller's and outlive the codec.
  PageCodec(JSCContext* context, JSCValue* helpers, JSCValue* global);
  PageCodec(const PageCodec&) = delete;
  PageCodec& operator=(const PageCodec&) = delete;

  JSCContext* context() const { return context_; }
  JSCValue* global() const { return global_; }

  // A script value on the wire; past a limit the whole value is refused and
  // `budget->error` names the limit.
  wire::WireValue ToWire(JSCValue* value, Budget* budget) { return ToWire(value, 0, budget); }
  // A wire value in script (new reference).
  JSCValue* FromWire(const wire::WireValue& value) { return FromWire(value, 0); }
  // Replies (kOk, value), or (kException, the limit) when the value is refused.
  void ReplyWithValue(JSCValue* value, std::vector<wire::WireValue>* reply);

  // Calls the helper `name` of bridge.js (new reference; undefined for none).
  JSCValue* Helper(const char* name, std::vector<JSCValue*> args);
  // Moves a pending script exception into `text`; false when there is none.
  bool TakeException(std::string* text);
  // The text of a string GLib allocated, which it frees (empty for null).
  static std::string TakeString(char* text);

 private:
  // The [JSON text, objects, count] of bridge.js's entries() and items().
  struct FlatList {
    explicit FlatList(JSCValue* helper_result) : result(helper_result) {}
    ~FlatList();
    bool Read(PageCodec* codec);  // false when the helper gave no such pair

    JSCValue* result;
    JSCValue* objects = nullptr;
    std::string text;
    uint32_t count = 0;  // entries or items in the text
    uint32_t next_object = 0;
  };
  // False (with the error noted) when one more value at `depth` passes a limit.
  static bool Count(int depth, Budget* budget);
  wire::WireValue ToWire(JSCValue* value, int depth, Budget* budget);
  wire::WireValue NextFlatValue(wire::FlatValueReader* reader, FlatList* list, int depth,
                                Budget* budget);
  wire::WireValue ArrayToWire(JSCValue* value, int depth, Budget* budget);
  wire::WireValue ObjectToWire(JSCValue* value, int depth, Budget* budget);
  static wire::WireValue Fail(Budget* budget, const char* error);
  static bool Spend(Budget* budget, size_t bytes);
  static bool StringToWire(JSCValue* value, std::string* text);
  JSCValue* NewString(const std::string& text);                 // new reference
  JSCValue* FromWire(const wire::WireValue& value, int depth);  // new reference
  JSCValue* HostObjectFromWire(const wire::WireValue& value, int depth);

  JSCContext* context_;
  JSCValue* helpers_;
  JSCValue* global_;
};

}  // namespace nimbral
