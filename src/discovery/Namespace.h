#pragma once
// Discovery content and web pages live in orv::discovery.
namespace orv::discovery {}
