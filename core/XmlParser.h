#pragma once

#include <expat.h>

#include <istream>
#include <string>

namespace nimbral {

// Event-driven XML reader over expat. A subclass overrides the handlers it
// needs; every handler does nothing by default. One instance reads one
// document from a stream it does not own.
class XmlParser {
 public:
  // Size of each block read from the input stream and handed to expat.
  static constexpr int kBlockSize = 16384;
  // Capacity of the namespace buffer, including its terminating NUL.
  static constexpr int kNamespaceBufferSize = 256;

  explicit XmlParser(std::istream* input);
  virtual ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;

  // Reads the whole stream. With `prepend_declaration` a UTF-8 XML declaration
  // is fed first, for documents that carry none. True when no error occurred;
  // errors other than a handler's own abort are logged under trace key -xml-.
  bool Parse(bool prepend_declaration);

  // Value of the attribute `name` in an expat attribute list (name, value,
  // ..., null). A namespaced attribute ("ns|name") matches only when its
  // namespace equals `ns`; a plain one only when `ns` is empty. Null if absent.
  static const char* GetAttribute(const char** attributes, const char* ns, const char* name);

  // After a failed Parse: expat's reason with its place ("not well-formed
  // (invalid token) at line 3, column 9"); empty otherwise.
  const std::string& error_text() const { return error_text_; }

 protected:
  virtual void OnProcessingInstruction(const char* target, const char* data);
  virtual void OnStartElement(const char* ns, const char* local_name, const char** attributes);
  virtual void OnEndElement(const char* ns, const char* local_name);
  virtual void OnCharacterData(const char* text, int length);
  virtual void OnComment(const char* text);
  virtual void OnStartCdata();
  virtual void OnEndCdata();
  // Receives everything without a handler of its own, including internal
  // entity references, which are therefore not expanded.
  virtual void OnDefault(const char* text, int length);
  // Returns false to fail the parse; by default the entity is skipped.
  virtual bool OnExternalEntityRef(const char* context, const char* base, const char* system_id,
                                   const char* public_id);

  // Lets a handler end the parse early; Parse then returns false without
  // logging an error.
  void Abort();

 private:
  // Splits expat's "namespace|local" element name; `ns` receives the
  // namespace, cut to fit the buffer, or the empty string.
  static const char* SplitName(const char* name, char (&ns)[kNamespaceBufferSize]);
  void CreateParser();
  bool FeedDeclaration();
  bool FeedStream();
  void LogError() const;

  static void HandleProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text);
  static void HandleStartElement(void* data, const XML_Char* name, const XML_Char** attributes);
  static void HandleEndElement(void* data, const XML_Char* name);
  static void HandleCharacterData(void* data, const XML_Char* text, int length);
  static void HandleComment(void* data, const XML_Char* text);
  static void HandleStartCdata(void* data);
  static void HandleEndCdata(void* data);
  static void HandleDefault(void* data, const XML_Char* text, int length);
  static int HandleExternalEntityRef(XML_Parser parser, const XML_Char* context,
                                     const XML_Char* base, const XML_Char* system_id,
                                     const XML_Char* public_id);

  std::istream* input_;
  XML_Parser parser_ = nullptr;
  std::string error_text_;
};

}  // namespace nimbral
