#include "platform/gtk/SecretStore_gtk.h"

#include <libsecret/secret.h>

#include <memory>

#include "core/NimbralSwitches.h"
#include "platform/DefaultSecretStore.h"

namespace nimbral {
namespace {

// Items are found by their attributes whatever schema stored them, as a
// generic password is found by service and account alone.
const SecretSchema kSchema = {"org.nimbral.Password",
                              SECRET_SCHEMA_DONT_MATCH_NAME,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

struct HashTableDeleter {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ValueDeleter {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListDeleter {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ScopedAttributes = std::unique_ptr<GHashTable, HashTableDeleter>;
using ScopedError = std::unique_ptr<GError, ErrorDeleter>;
using ScopedValue = std::unique_ptr<SecretValue, ValueDeleter>;
using ScopedItems = std::unique_ptr<GList, ItemListDeleter>;

ScopedAttributes AttributesFor(const std::string& service, const std::string& account) {
  return ScopedAttributes(secret_attributes_build(&kSchema, "service", service.c_str(), "account",
                                                  account.c_str(), nullptr));
}

SecretStore::Status StatusFor(const GError* error) {
  if (error->domain == SECRET_ERROR) {
    if (error->code == SECRET_ERROR_IS_LOCKED) return SecretStore::Status::kLocked;
    if (error->code == SECRET_ERROR_NO_SUCH_OBJECT) return SecretStore::Status::kNotFound;
    return SecretStore::Status::kError;
  }
  if (error->domain == G_DBUS_ERROR) {
    if (error->code == G_DBUS_ERROR_ACCESS_DENIED || error->code == G_DBUS_ERROR_AUTH_FAILED) {
      return SecretStore::Status::kDenied;
    }
    // No bus, no service on it, activation failed, disconnected, timed out.
    return SecretStore::Status::kUnavailable;
  }
  if (error->domain == G_IO_ERROR) {
    if (error->code == G_IO_ERROR_PERMISSION_DENIED || error->code == G_IO_ERROR_CANCELLED) {
      return SecretStore::Status::kDenied;
    }
    return SecretStore::Status::kUnavailable;
  }
  return SecretStore::Status::kError;
}

SecretStore::Status Failed(const char* operation, GError* raw_error) {
  ScopedError error(raw_error);
  if (!error) return SecretStore::Status::kError;
  SecretStore::Status status = StatusFor(error.get());
  NIMBRAL_TRACE(kTraceApp) << "SecretStoreGtk::" << operation << " " << error->message;
  return status;
}

bool IsValidUtf8(const std::string& bytes) {
  return g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
}

// Every item for the attributes, unlocked through the service's prompt where
// possible, with their secrets loaded when `load_secrets` is set.
ScopedItems Search(const std::string& service, const std::string& account, bool all,
                   bool load_secrets, GError** error) {
  ScopedAttributes attributes = AttributesFor(service, account);
  int flags = SECRET_SEARCH_UNLOCK;
  if (all) flags |= SECRET_SEARCH_ALL;
  if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  return ScopedItems(secret_service_search_sync(
      nullptr, &kSchema, attributes.get(), static_cast<SecretSearchFlags>(flags), nullptr, error));
}

}  // namespace

SecretStore::LookupResult SecretStoreGtk::Lookup(const std::string& service,
                                                 const std::string& account) {
  GError* error = nullptr;
  ScopedItems items = Search(service, account, false, true, &error);
  if (error) return {Failed("Lookup", error), {}};
  if (!items) return {Status::kNotFound, {}};
  auto* item = static_cast<SecretItem*>(items->data);
  if (secret_item_get_locked(item)) return {Status::kLocked, {}};
  ScopedValue value(secret_item_get_secret(item));
  // An unlocked item whose secret could not be read: the service refused it.
  if (!value) return {Status::kDenied, {}};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return {Status::kOk, std::string(bytes, length)};
}

SecretStore::Status SecretStoreGtk::Store(const std::string& service, const std::string& account,
                                          const std::string& secret) {
  ScopedAttributes attributes = AttributesFor(service, account);
  const char* content_type = IsValidUtf8(secret) ? "text/plain" : "application/octet-stream";
  ScopedValue value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), content_type));
  GError* error = nullptr;
  gboolean stored =
      secret_service_store_sync(nullptr, &kSchema, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                service.c_str(), value.get(), nullptr, &error);
  if (!stored) return Failed("Store", error);
  return Status::kOk;
}

SecretStore::Status SecretStoreGtk::Remove(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  ScopedItems items = Search(service, account, true, false, &error);
  if (error) return Failed("Remove", error);
  if (!items) return Status::kNotFound;
  for (GList* node = items.get(); node; node = node->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(node->data))) return Status::kLocked;
  }
  for (GList* node = items.get(); node; node = node->next) {
    if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, &error)) {
      return Failed("Remove", error);
    }
  }
  return Status::kOk;
}

std::unique_ptr<SecretStore> CreateDefaultSecretStore() {
  return std::make_unique<SecretStoreGtk>();
}

}  // namespace nimbral
