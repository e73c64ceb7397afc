#pragma once
// libcurl, loaded when the process first needs it rather than by the loader at start. The
// library and the two dozen it pulls in (TLS, Kerberos, LDAP, IDN...) cost a launch more than
// anything else it maps, and no first screen needs the network before it is drawn; the program
// has the network thread load it once that screen is drawn (NetworkLibrary.h), and requests
// made before then wait for it.
//
// Only the transfer code includes this header: after it, the curl_* calls it makes go through
// the loaded library's entry points. When the library cannot be loaded, transfers fail with
// curlUnavailableReason() and the network thread idles instead of spinning.
//
// Thread-safety: any thread; the first caller loads, the others wait for it.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <functional>
#include <string>

namespace orv::net {

struct CurlEntryPoints {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_reset) easy_reset;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_mime_init) mime_init;
    decltype(&::curl_mime_free) mime_free;
    decltype(&::curl_mime_addpart) mime_addpart;
    decltype(&::curl_mime_name) mime_name;
    decltype(&::curl_mime_data) mime_data;
    decltype(&::curl_mime_filedata) mime_filedata;
    decltype(&::curl_mime_filename) mime_filename;
    decltype(&::curl_mime_type) mime_type;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
};

// The loaded library's entry points; without the library, stand-ins that fail every call.
const CurlEntryPoints& curlLibrary();
// Empty when the library is loaded; else why it is not ("" before the first curlLibrary()).
const std::string& curlUnavailableReason();
// True once curlLibrary() would return at once (the library loaded, or known to be missing).
bool curlLibraryReady();
// Runs `then` on the main thread once the library is ready (at once when it is already), posted
// by the thread that loads it; nothing waits on a thread of its own meanwhile.
void whenCurlLibraryReady(std::function<void()> then);

}  // namespace orv::net

// curl.h names two of these as macros of its own.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_global_init (::orv::net::curlLibrary().global_init)
#define curl_free (::orv::net::curlLibrary().free)
#define curl_easy_init (::orv::net::curlLibrary().easy_init)
#define curl_easy_cleanup (::orv::net::curlLibrary().easy_cleanup)
#define curl_easy_reset (::orv::net::curlLibrary().easy_reset)
#define curl_easy_setopt (::orv::net::curlLibrary().easy_setopt)
#define curl_easy_getinfo (::orv::net::curlLibrary().easy_getinfo)
#define curl_easy_strerror (::orv::net::curlLibrary().easy_strerror)
#define curl_slist_append (::orv::net::curlLibrary().slist_append)
#define curl_slist_free_all (::orv::net::curlLibrary().slist_free_all)
#define curl_multi_init (::orv::net::curlLibrary().multi_init)
#define curl_multi_cleanup (::orv::net::curlLibrary().multi_cleanup)
#define curl_multi_add_handle (::orv::net::curlLibrary().multi_add_handle)
#define curl_multi_remove_handle (::orv::net::curlLibrary().multi_remove_handle)
#define curl_multi_perform (::orv::net::curlLibrary().multi_perform)
#define curl_multi_poll (::orv::net::curlLibrary().multi_poll)
#define curl_multi_wakeup (::orv::net::curlLibrary().multi_wakeup)
#define curl_multi_info_read (::orv::net::curlLibrary().multi_info_read)
#define curl_mime_init (::orv::net::curlLibrary().mime_init)
#define curl_mime_free (::orv::net::curlLibrary().mime_free)
#define curl_mime_addpart (::orv::net::curlLibrary().mime_addpart)
#define curl_mime_name (::orv::net::curlLibrary().mime_name)
#define curl_mime_data (::orv::net::curlLibrary().mime_data)
#define curl_mime_filedata (::orv::net::curlLibrary().mime_filedata)
#define curl_mime_filename (::orv::net::curlLibrary().mime_filename)
#define curl_mime_type (::orv::net::curlLibrary().mime_type)
#define curl_url (::orv::net::curlLibrary().url)
#define curl_url_set (::orv::net::curlLibrary().url_set)
#define curl_url_get (::orv::net::curlLibrary().url_get)
#define curl_url_cleanup (::orv::net::curlLibrary().url_cleanup)
