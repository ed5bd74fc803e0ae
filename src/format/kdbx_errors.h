// The texts a KDBX import answers with: each names what the user can do something about, and
// none carries anything of the file's content.
#pragma once

namespace lockwren::format {

inline constexpr const char* kWrongPasswordOrDamaged = "数据库密码错误或文件已损坏";
inline constexpr const char* kTwofishRefused = "不支持 Twofish 加密的数据库";
inline constexpr const char* kKeyParametersOutOfRange = "数据库的密钥参数超出范围";
inline constexpr const char* kNotKdbx = "不是 KeePass 数据库文件";
inline constexpr const char* kVersionUnsupported =
    "不支持此版本的 KeePass 数据库（只支持 KDBX 3.1 和 4.x）";
inline constexpr const char* kFileTooLarge = "数据库文件超过 32 MiB";
inline constexpr const char* kUnsupportedCipher = "不支持此数据库的加密算法";
inline constexpr const char* kUnsupportedKdf = "不支持此数据库的密钥派生算法";
inline constexpr const char* kKeyFileUnreadable = "无法读取密钥文件";

}  // namespace lockwren::format
