#include "core/XmlParser.h"

#include <cstring>

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kNamespaceSeparator = '|';
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

XmlParser* Self(void* data) { return static_cast<XmlParser*>(data); }

bool Readable(std::istream* input) { return input && input->good(); }

}  // namespace

XmlParser::XmlParser(std::istream* input) : input_(input) {}

XmlParser::~XmlParser() {
  if (parser_) XML_ParserFree(parser_);
}

bool XmlParser::Parse(bool prepend_declaration) {
  if (!parser_) CreateParser();
  if (!parser_) return false;
  bool ok = true;
  if (prepend_declaration && Readable(input_)) ok = FeedDeclaration();
  if (ok) ok = FeedStream();
  if (!ok && XML_GetErrorCode(parser_) != XML_ERROR_ABORTED) {
    error_text_ = std::string(XML_ErrorString(XML_GetErrorCode(parser_))) + " at line " +
                  std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
                  std::to_string(XML_GetCurrentColumnNumber(parser_));
    LogError();
  }
  return ok;
}

const char* XmlParser::GetAttribute(const char** attributes, const char* ns, const char* name) {
  if (!attributes || !name) return nullptr;
  if (!ns) ns = "";
  size_t ns_length = std::strlen(ns);
  for (const char** pair = attributes; pair[0] && pair[1]; pair += 2) {
    const char* attribute = pair[0];
    const char* separator = std::strchr(attribute, kNamespaceSeparator);
    bool matches;
    if (separator) {
      matches = static_cast<size_t>(separator - attribute) == ns_length &&
                std::strncmp(attribute, ns, ns_length) == 0 &&
                std::strcmp(separator + 1, name) == 0;
    } else {
      matches = ns_length == 0 && std::strcmp(attribute, name) == 0;
    }
    if (matches) return pair[1];
  }
  return nullptr;
}

void XmlParser::OnProcessingInstruction(const char*, const char*) {}
void XmlParser::OnStartElement(const char*, const char*, const char**) {}
void XmlParser::OnEndElement(const char*, const char*) {}
void XmlParser::OnCharacterData(const char*, int) {}
void XmlParser::OnComment(const char*) {}
void XmlParser::OnStartCdata() {}
void XmlParser::OnEndCdata() {}
void XmlParser::OnDefault(const char*, int) {}
bool XmlParser::OnExternalEntityRef(const char*, const char*, const char*, const char*) {
  return true;
}

void XmlParser::Abort() {
  if (parser_) XML_StopParser(parser_, XML_FALSE);
}

const char* XmlParser::SplitName(const char* name, char (&ns)[kNamespaceBufferSize]) {
  ns[0] = '\0';
  const char* separator = std::strchr(name, kNamespaceSeparator);
  if (!separator) return name;
  size_t length = static_cast<size_t>(separator - name);
  if (length > kNamespaceBufferSize - 1) length = kNamespaceBufferSize - 1;
  std::memcpy(ns, name, length);
  ns[length] = '\0';
  return separator + 1;
}

void XmlParser::CreateParser() {
  parser_ = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (!parser_) return;
  XML_SetUserData(parser_, this);
  XML_SetProcessingInstructionHandler(parser_, HandleProcessingInstruction);
  XML_SetElementHandler(parser_, HandleStartElement, HandleEndElement);
  XML_SetCharacterDataHandler(parser_, HandleCharacterData);
  XML_SetCommentHandler(parser_, HandleComment);
  XML_SetCdataSectionHandler(parser_, HandleStartCdata, HandleEndCdata);
  // Installing a default handler keeps expat from expanding internal entities.
  XML_SetDefaultHandler(parser_, HandleDefault);
  XML_SetExternalEntityRefHandler(parser_, HandleExternalEntityRef);
}

bool XmlParser::FeedDeclaration() {
  return XML_Parse(parser_, kDeclaration, static_cast<int>(sizeof(kDeclaration) - 1), XML_FALSE) ==
         XML_STATUS_OK;
}

bool XmlParser::FeedStream() {
  for (;;) {
    char* buffer = static_cast<char*>(XML_GetBuffer(parser_, kBlockSize));
    if (!buffer) return false;
    int length = 0;
    if (Readable(input_)) {
      input_->read(buffer, kBlockSize);
      length = static_cast<int>(input_->gcount());
    }
    bool is_final = length == 0;
    if (XML_ParseBuffer(parser_, length, is_final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      return false;
    }
    if (is_final) return true;
  }
}

void XmlParser::LogError() const {
  NIMBRAL_TRACE(kTraceXml) << "XML parsing error at (" << XML_GetCurrentLineNumber(parser_) << ", "
                           << XML_GetCurrentColumnNumber(parser_)
                           << ") : " << XML_ErrorString(XML_GetErrorCode(parser_));
}

void XmlParser::HandleProcessingInstruction(void* data, const XML_Char* target,
                                            const XML_Char* text) {
  Self(data)->OnProcessingInstruction(target, text);
}

void XmlParser::HandleStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  char ns[kNamespaceBufferSize];
  const char* local_name = SplitName(name, ns);
  Self(data)->OnStartElement(ns, local_name, attributes);
}

void XmlParser::HandleEndElement(void* data, const XML_Char* name) {
  char ns[kNamespaceBufferSize];
  const char* local_name = SplitName(name, ns);
  Self(data)->OnEndElement(ns, local_name);
}

void XmlParser::HandleCharacterData(void* data, const XML_Char* text, int length) {
  Self(data)->OnCharacterData(text, length);
}

void XmlParser::HandleComment(void* data, const XML_Char* text) { Self(data)->OnComment(text); }

void XmlParser::HandleStartCdata(void* data) { Self(data)->OnStartCdata(); }

void XmlParser::HandleEndCdata(void* data) { Self(data)->OnEndCdata(); }

void XmlParser::HandleDefault(void* data, const XML_Char* text, int length) {
  Self(data)->OnDefault(text, length);
}

int XmlParser::HandleExternalEntityRef(XML_Parser parser, const XML_Char* context,
                                       const XML_Char* base, const XML_Char* system_id,
                                       const XML_Char* public_id) {
  XmlParser* self = Self(XML_GetUserData(parser));
  return self->OnExternalEntityRef(context, base, system_id, public_id) ? XML_STATUS_OK
                                                                        : XML_STATUS_ERROR;
}

}  // namespace nimbral
