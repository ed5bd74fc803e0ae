// The command table: the twenty-six named commands that the web content may call, each with the
// reading of its arguments and its body. Both the window's bridge and the lockwren-invoke tool go
// through `handle_call`.
#pragma once

#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "main/command_args.h"
#include "web/command_answer.h"

namespace lockwren {

struct Command {
  std::string_view name;
  // Reads the arguments in the table's order, then runs the body and answers.
  CommandAnswer (*run)(const ArgReader& args);
  // Its work may take seconds or minutes (a key derivation that the file sets): the window runs it
  // on a thread of its own. Such a command touches nothing but its arguments.
  bool runs_apart = false;
  // Its answer comes when there is one (an extension's request), on the main thread: the window
  // answers it through `done` and never waits for it. `run` is then what a caller without a
  // window (lockwren-invoke) gets.
  void (*run_later)(const ArgReader& args, std::function<void(CommandAnswer)> done) = nullptr;
};

extern const std::array<Command, 26> kCommands;

// What `lock_vault` does besides answering null: the program that runs the window sets it (it
// clears the selections and gives the page a new web process); elsewhere it does nothing.
void on_vault_locked(std::function<void()> action);

// What `save_file` and `save_vault_backup` do with the file's name and bytes: the program that
// runs the window sets it (it asks where the file goes and writes it there, file_saving.h);
// elsewhere the commands fail.
void on_file_save(std::function<CommandAnswer(const std::string& name, std::string content)> save);

// Runs one call. `args_json` is the argument object as JSON text. An unknown name, an argument
// text that is not a JSON object, or an argument that cannot be read fails with the bridge's own
// text; a command's own error comes back unchanged. An internal error in a command body is
// reported as a panic in the log and answered as an error; the process goes on.
CommandAnswer handle_call(std::string_view name, std::string_view args_json);

// Whether the command `name` runs away from the window's main thread (Command::runs_apart).
bool runs_apart(std::string_view name);

// Whether the command `name` answers later (Command::run_later).
bool answers_later(std::string_view name);

// Runs a command that answers later; its answer, or its error, goes to `done` once.
void dispatch_later(std::string_view name, const nlohmann::json& args,
                    std::function<void(CommandAnswer)> done);

// The same, with an already parsed argument value.
CommandAnswer dispatch(std::string_view name, const nlohmann::json& args);

}  // namespace lockwren
