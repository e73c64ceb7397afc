#pragma once
// Discovery content and web pages live in orv::discovery.
//
// Thread-safety: declarations only.
namespace orv::discovery {}
