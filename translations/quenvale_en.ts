<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="vi">
<context>
    <name>ActionDialog</name>
    <message>
        <source>Xong</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Hủy</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Mở</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Xóa</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Chạy thử</source>
        <translation>Try it</translation>
    </message>
    <message>
        <source>Chờ: </source>
        <translation>Wait: </translation>
    </message>
    <message>
        <source>Chờ:</source>
        <translation>Wait:</translation>
    </message>
    <message>
        <source>(1000  = 1s)</source>
        <translation>(1000 = 1 s)</translation>
    </message>
    <message>
        <source>Cửa sổ:</source>
        <translation>Window:</translation>
    </message>
    <message>
        <source>Làm mới</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Tên tập tin:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Không làm gì cả</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>Chạy kịch bản </source>
        <translation>Run script</translation>
    </message>
    <message>
        <source>Chọn kịch bản cần thêm</source>
        <translation>Choose the script to add</translation>
    </message>
    <message>
        <source>Ngược lại</source>
        <translation>Otherwise</translation>
    </message>
    <message>
        <source>All File (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Bạn chưa nhập tên cửa sổ !!!</source>
        <translation>Please enter a window title.</translation>
    </message>
    <message>
        <source>Bạn chưa nhập tên tập tin !!!</source>
        <translation>Please enter a file name.</translation>
    </message>
    <message>
        <source>Bạn chưa nhập dữ liệu vào Text Box !!!</source>
        <translation>Please type some text first.</translation>
    </message>
    <message>
        <source>Bạn chưa nhập thời gian chờ !!!</source>
        <translation>Please enter a wait.</translation>
    </message>
    <message>
        <source>Thời gian chờ phải từ 0 đến 2147483647 !!!</source>
        <translation>The wait must be from 0 to 2147483647.</translation>
    </message>
</context>
<context>
    <name>ClickSendPanel</name>
    <message>
        <source>Lấy tọa độ với chế độ chiếm chuột</source>
        <translation>Pick coordinates by taking over the mouse</translation>
    </message>
    <message>
        <source>Tọa độ:</source>
        <translation>Coordinates:</translation>
    </message>
    <message>
        <source>Cửa sổ:</source>
        <translation>Window:</translation>
    </message>
    <message>
        <source>Chờ:</source>
        <translation>Wait:</translation>
    </message>
    <message>
        <source>(1s=1000)</source>
        <translation>(1 s = 1000)</translation>
    </message>
    <message>
        <source>Kiểu:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Phím:</source>
        <translation>Keys:</translation>
    </message>
    <message>
        <source>Ghi chú:</source>
        <translation>Note:</translation>
    </message>
    <message>
        <source>Thêm vào kịch bản</source>
        <translation>Add to script</translation>
    </message>
    <message>
        <source>Tọa độ không được trống !!!</source>
        <translation>The coordinates must not be empty.</translation>
    </message>
    <message>
        <source>Cửa sổ không được trống !!!</source>
        <translation>The window must not be empty.</translation>
    </message>
    <message>
        <source>Class:</source>
        <translation>Class:</translation>
    </message>
    <message>
        <source>(cả cửa sổ)</source>
        <translation>(whole window)</translation>
    </message>
    <message>
        <source>Lấy tọa độ</source>
        <translation>Pick coordinates</translation>
    </message>
    <message>
        <source>Bàn phím ảo</source>
        <translation>On-Screen Keyboard</translation>
    </message>
</context>
<context>
    <name>Common</name>
    <message>
        <source>Thông Báo</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Thông báo</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>INI File (*.ini)</source>
        <translation>INI files (*.ini)</translation>
    </message>
</context>
<context>
    <name>Form_AboutMe</name>
    <message>
        <source>Thông tin</source>
        <translation>About Quenvale</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Phiên bản:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Giấy phép:</source>
        <translation>Licence:</translation>
    </message>
    <message>
        <source>GNU GPL phiên bản 3 trở lên</source>
        <translation>GNU GPL version 3 or later</translation>
    </message>
    <message>
        <source>Liên hệ:</source>
        <translation>Contact:</translation>
    </message>
    <message>
        <source>chưa có trang liên hệ</source>
        <translation>no contact page yet</translation>
    </message>
    <message>
        <source>Không tìm thấy hướng dẫn sử dụng ở %1</source>
        <translation>The user guide was not found at %1</translation>
    </message>
    <message>
        <source>Không có chương trình nào mở được hướng dẫn sử dụng (%2).

Tệp hướng dẫn ở:
%1</source>
        <translation>No program could open the user guide (%2).

The guide is at:
%1</translation>
    </message>
</context>
<context>
    <name>Form_ActivateWindows</name>
    <message>
        <source>Hiện cửa sổ lên trên</source>
        <translation>Bring window to front</translation>
    </message>
    <message>
        <source>Chọn tên cửa sổ hiện lên để thêm vào kịch bản</source>
        <translation>Choose the window to bring to the front and add to the script</translation>
    </message>
</context>
<context>
    <name>Form_AddText2Clip</name>
    <message>
        <source>Thêm văn bản vào ClipBoard</source>
        <translation>Put text on clipboard</translation>
    </message>
    <message>
        <source>Nhập văn bản cần thêm vào ClipBoard</source>
        <translation>Type the text to put on the clipboard</translation>
    </message>
</context>
<context>
    <name>Form_CloseWindows</name>
    <message>
        <source>Đóng cửa sổ</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>Chọn tên cửa sổ cần đóng để thêm vào kịch bản</source>
        <translation>Choose the window to close and add to the script</translation>
    </message>
</context>
<context>
    <name>Form_Color</name>
    <message>
        <source>Check Colors</source>
        <translation>Check Colours</translation>
    </message>
    <message>
        <source>Lấy mã màu</source>
        <translation>Pick colour</translation>
    </message>
    <message>
        <source>Lấy mã màu cửa sổ</source>
        <translation>Pick a window&apos;s colour</translation>
    </message>
    <message>
        <source>Điều kiện</source>
        <translation>Condition</translation>
    </message>
    <message>
        <source>Chờ mã màu</source>
        <translation>Wait for colour</translation>
    </message>
    <message>
        <source>Lệnh điều kiện</source>
        <translation>Condition</translation>
    </message>
    <message>
        <source>Lệnh so sánh</source>
        <translation>Compare</translation>
    </message>
    <message>
        <source>Nếu tìm thấy mã màu</source>
        <translation>If the colour is found</translation>
    </message>
    <message>
        <source>Ngược lại</source>
        <translation>Otherwise</translation>
    </message>
    <message>
        <source>Tọa độ:</source>
        <translation>Coordinates:</translation>
    </message>
    <message>
        <source>Mã màu:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>Tọa độ 1:</source>
        <translation>Point 1:</translation>
    </message>
    <message>
        <source>Mã màu 1:</source>
        <translation>Colour 1:</translation>
    </message>
    <message>
        <source>Tọa độ 2:</source>
        <translation>Point 2:</translation>
    </message>
    <message>
        <source>Mã màu 2:</source>
        <translation>Colour 2:</translation>
    </message>
    <message>
        <source>Không làm gì cả</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>Chạy thêm kịch bản</source>
        <translation>Run another script</translation>
    </message>
    <message>
        <source>Hành động</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Chọn kịch bản cần chạy thêm</source>
        <translation>Choose the script to run</translation>
    </message>
    <message>
        <source>Nếu [Mã Màu Tọa Độ 1] giống [Mã Màu Tọa Độ 2] thì thực hiện : </source>
        <translation>If [colour at point 1] is the same as [colour at point 2], do: </translation>
    </message>
    <message>
        <source>Nếu [Mã Màu Tọa Độ 1] khác [Mã Màu Tọa Độ 2] thì thực hiện : </source>
        <translation>If [colour at point 1] differs from [colour at point 2], do: </translation>
    </message>
    <message>
        <source>Chờ một mã màu xuất hiện với timeout. Nếu xuât hiện mã màu thì thực thi hành động đã cho trước và ngược lại.</source>
        <translation>Wait, up to the timeout, for a colour to appear. If it appears, the first action is done; otherwise the second.</translation>
    </message>
    <message>
        <source>- Tọa độ:</source>
        <translation>- Coordinates:</translation>
    </message>
    <message>
        <source>- Mã màu:</source>
        <translation>- Colour:</translation>
    </message>
    <message>
        <source>- Timeout:</source>
        <translation>- Timeout:</translation>
    </message>
    <message>
        <source>Chờ:</source>
        <translation>Wait:</translation>
    </message>
    <message>
        <source>(ms)</source>
        <translation>(ms)</translation>
    </message>
    <message>
        <source>Ini File (*.ini)</source>
        <translation>INI files (*.ini)</translation>
    </message>
    <message>
        <source>Đường dẫn kịch bản không được để trống</source>
        <translation>The script&apos;s path must not be empty</translation>
    </message>
    <message>
        <source>Mã màu hoặc tọa độ không được để trống</source>
        <translation>The colour and the coordinates must not be empty</translation>
    </message>
    <message>
        <source>Thời gian chờ không được để trống</source>
        <translation>The wait must not be empty</translation>
    </message>
</context>
<context>
    <name>Form_CopyFiles</name>
    <message>
        <source>Sao chép một tập tin</source>
        <translation>Copy a file</translation>
    </message>
    <message>
        <source>Chọn tên tập tin cần copy để thêm vào kịch bản</source>
        <translation>Choose the file to copy and add to the script</translation>
    </message>
    <message>
        <source>Chọn tên tập tin cần sao chép</source>
        <translation>Choose the file to copy</translation>
    </message>
    <message>
        <source>Đến:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Đường dẫn đích</source>
        <translation>Destination path</translation>
    </message>
    <message>
        <source>Bạn chưa nhập đường dẫn đến !!!</source>
        <translation>Please enter where to copy to.</translation>
    </message>
</context>
<context>
    <name>Form_DelFiles</name>
    <message>
        <source>Xóa một tập tin</source>
        <translation>Delete a file</translation>
    </message>
    <message>
        <source>Chọn tên tập tin cần xóa để thêm vào kịch bản</source>
        <translation>Choose the file to delete and add to the script</translation>
    </message>
    <message>
        <source>Chọn tên tập tin cần xóa</source>
        <translation>Choose the file to delete</translation>
    </message>
</context>
<context>
    <name>Form_IFFilesExist</name>
    <message>
        <source>Nếu tập tin tồn tại</source>
        <translation>If the file exists</translation>
    </message>
    <message>
        <source>Chọn tên tập tin</source>
        <translation>Choose a file</translation>
    </message>
</context>
<context>
    <name>Form_IFWindowsExist</name>
    <message>
        <source>Nếu cửa sổ tồn tại</source>
        <translation>If the window exists</translation>
    </message>
</context>
<context>
    <name>Form_ManagerWindows</name>
    <message>
        <source>Quản lý chương trình</source>
        <translation>Program Manager</translation>
    </message>
    <message>
        <source>Đổi tên cửa sổ</source>
        <translation>Rename windows</translation>
    </message>
    <message>
        <source>Ẩn/Hiện Chương Trình</source>
        <translation>Hide/Show Programs</translation>
    </message>
    <message>
        <source>Làm mới</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Ẩn =&gt;</source>
        <translation>Hide =&gt;</translation>
    </message>
    <message>
        <source>&lt;= Hiện</source>
        <translation>&lt;= Show</translation>
    </message>
    <message>
        <source>Danh sách chương trình ẩn đã đầy (%1 chương trình).</source>
        <translation>The list of hidden programs is full (%1 programs).</translation>
    </message>
    <message>
        <source>Chương trình đang hiện</source>
        <translation>Shown programs</translation>
    </message>
    <message>
        <source>Chương trình đang ẩn</source>
        <translation>Hidden programs</translation>
    </message>
</context>
<context>
    <name>Form_MoveWindows</name>
    <message>
        <source>Di chuyển/Thay đổi kích thước cửa sổ</source>
        <translation>Move/Resize Window</translation>
    </message>
    <message>
        <source>Chọn tên cửa sổ và chọn tọa độ cần di chuyển thêm vào kịch bản</source>
        <translation>Choose the window and where to move it, and add it to the script</translation>
    </message>
    <message>
        <source>Di chuyển cửa sổ đến tọa độ</source>
        <translation>Move the window to</translation>
    </message>
    <message>
        <source>Thay đổi kích thước</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Dài:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Rộng:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>(1000 = 1s)</source>
        <translation>(1000 = 1 s)</translation>
    </message>
    <message>
        <source>Tọa độ hiện tại của ...  :</source>
        <translation>Current position of ...  :</translation>
    </message>
    <message>
        <source>Tọa độ hiện tại của: </source>
        <translation>Current position of: </translation>
    </message>
</context>
<context>
    <name>Form_OSK</name>
    <message>
        <source>Bàn phím ảo</source>
        <translation>On-Screen Keyboard</translation>
    </message>
    <message>
        <source>Phím : </source>
        <translation>Keys: </translation>
    </message>
    <message>
        <source>Xóa</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Form_OpenFiles</name>
    <message>
        <source>Mở một tập tin</source>
        <translation>Open a file</translation>
    </message>
    <message>
        <source>Chọn tên tập tin cần mở để thêm vào kịch bản</source>
        <translation>Choose the file to open and add to the script</translation>
    </message>
    <message>
        <source>Chọn tên tập tin</source>
        <translation>Choose a file</translation>
    </message>
</context>
<context>
    <name>Form_OpenSites</name>
    <message>
        <source>Mở một trang web</source>
        <translation>Open a web page</translation>
    </message>
    <message>
        <source>Điền địa chỉ trang web cần mở</source>
        <translation>Enter the address of the web page to open</translation>
    </message>
    <message>
        <source>Địa chỉ:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Ví dụ: www.example.com</source>
        <translation>For example: www.example.com</translation>
    </message>
    <message>
        <source>Bạn chưa nhập địa chỉ trang web !!!</source>
        <translation>Please enter a web address.</translation>
    </message>
</context>
<context>
    <name>Form_Recorder</name>
    <message>
        <source>Ghi lại hành động chuột</source>
        <translation>Record Mouse Actions</translation>
    </message>
    <message>
        <source>Bắt đầu</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Kết thúc</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Đã ghi: </source>
        <translation>Recorded: </translation>
    </message>
    <message>
        <source>%1 vị trí</source>
        <translation>%1 positions</translation>
    </message>
    <message>
        <source>Error Load Library</source>
        <translation>Error Load Library</translation>
    </message>
    <message>
        <source>No Hook availible</source>
        <translation>No hook available</translation>
    </message>
</context>
<context>
    <name>Form_Repeats</name>
    <message>
        <source>Lặp lại kịch bản</source>
        <translation>Repeat Script</translation>
    </message>
    <message>
        <source>Số lần lặp:</source>
        <translation>Repeat count:</translation>
    </message>
    <message>
        <source>Thời gian lặp:</source>
        <translation>Interval:</translation>
    </message>
    <message>
        <source>(ms)</source>
        <translation>(ms)</translation>
    </message>
    <message>
        <source>Lặp lại vô hạn</source>
        <translation>Repeat forever</translation>
    </message>
    <message>
        <source>Xong</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>Form_RunScripts</name>
    <message>
        <source>Chạy thêm kịch bản</source>
        <translation>Run another script</translation>
    </message>
    <message>
        <source>Đường dẫn kịch bản cần chạy</source>
        <translation>Path of the script to run</translation>
    </message>
    <message>
        <source>Đường dẫn:</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>Số lần lặp:</source>
        <translation>Repeat count:</translation>
    </message>
    <message>
        <source>Bạn chưa nhập đường dẫn !!!</source>
        <translation>Please enter a path.</translation>
    </message>
</context>
<context>
    <name>Form_Settings</name>
    <message>
        <source>Cài đặt</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Phím tắt</source>
        <translation>Hot Keys</translation>
    </message>
    <message>
        <source>Giao diện</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Khác</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Phím tắt lấy tọa độ: </source>
        <translation>Pick coordinates hot key: </translation>
    </message>
    <message>
        <source>Phím tắt chạy kịch bản: </source>
        <translation>Play script hot key: </translation>
    </message>
    <message>
        <source>Phím tắt dừng kịch bản: </source>
        <translation>Stop script hot key: </translation>
    </message>
    <message>
        <source>Ngôn ngữ: </source>
        <translation>Language: </translation>
    </message>
    <message>
        <source>Theo hệ thống</source>
        <translation>System default</translation>
    </message>
    <message>
        <source>(có hiệu lực khi mở lại Quenvale)</source>
        <translation>(takes effect when Quenvale is restarted)</translation>
    </message>
    <message>
        <source>Chọn giao diện: </source>
        <translation>Style: </translation>
    </message>
    <message>
        <source>Thu nhỏ Quenvale khi chạy kịch bản</source>
        <translation>Minimise Quenvale while a script plays</translation>
    </message>
    <message>
        <source>Hiện cửa sổ đầu tiên trong kịch bản trước khi chạy</source>
        <translation>Bring the script&apos;s first window to the front before playing</translation>
    </message>
    <message>
        <source>Xóa hết kịch bản trước khi mở kịch bản mới</source>
        <translation>Clear the script before opening another</translation>
    </message>
    <message>
        <source>Lưu lại</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Mặc định</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>Không đăng ký được %1</source>
        <translation>Could not register %1</translation>
    </message>
    <message>
        <source>Style &apos;%1&apos; not found</source>
        <translation>Style &apos;%1&apos; not found</translation>
    </message>
    <message>
        <source>Không dùng được %1 làm phím tắt: mọi chương trình đều cần phím này.</source>
        <translation>%1 cannot be a hot key: every program needs that key.</translation>
    </message>
</context>
<context>
    <name>Form_ShowMsgBox</name>
    <message>
        <source>Hiện thông báo</source>
        <translation>Show Message</translation>
    </message>
    <message>
        <source>Nhập văn bản cần thêm vào hộp văn bản</source>
        <translation>Type the text of the message</translation>
    </message>
</context>
<context>
    <name>Form_ShutD</name>
    <message>
        <source>Tắt máy tính</source>
        <translation>Shut down the computer</translation>
    </message>
    <message>
        <source>Chọn hành động thêm vào kịch bản</source>
        <translation>Choose the action to add to the script</translation>
    </message>
    <message>
        <source>Hành động:</source>
        <translation>Action:</translation>
    </message>
</context>
<context>
    <name>Form_WaitWindows</name>
    <message>
        <source>Đợi cửa sổ</source>
        <translation>Wait for Window</translation>
    </message>
    <message>
        <source>Chọn tên cửa sổ cần đợi để thêm vào kịch bản</source>
        <translation>Choose the window to wait for and add to the script</translation>
    </message>
    <message>
        <source>TimeOut:</source>
        <translation>Timeout:</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Kịch bản </source>
        <translation>Script </translation>
    </message>
    <message>
        <source>Bạn có muốn lưu kịch bản lại không ?</source>
        <translation>Do you want to save the script?</translation>
    </message>
    <message>
        <source>Không thể mở thêm kịch bản: đã có 101 kịch bản đang mở.</source>
        <translation>Cannot open another script: 101 scripts are open already.</translation>
    </message>
    <message>
        <source>Lỗi ở dòng %1</source>
        <translation>Error on line %1</translation>
    </message>
    <message>
        <source>Lỗi ở thời gian lặp: %1</source>
        <translation>Error in the repeat interval: %1</translation>
    </message>
    <message>
        <source>Đã chạy xong kịch bản</source>
        <translation>Script finished</translation>
    </message>
    <message>
        <source>Phím nóng chỉ có tác dụng khi cửa sổ này đang được chọn (%2: Chạy). %1</source>
        <translation>Hot keys work only while this window has the focus (%2: Play). %1</translation>
    </message>
    <message>
        <source>Auto không hoạt động</source>
        <translation>Automation idle</translation>
    </message>
    <message>
        <source>Developed by Varnok</source>
        <translation>Developed by Varnok</translation>
    </message>
    <message>
        <source>Chương trình</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Tạo kịch bản mới</source>
        <translation>New script</translation>
    </message>
    <message>
        <source>Mở kịch bản</source>
        <translation>Open script</translation>
    </message>
    <message>
        <source>Lưu kịch bản</source>
        <translation>Save script</translation>
    </message>
    <message>
        <source>Lưu kịch bản tại ...</source>
        <translation>Save script as...</translation>
    </message>
    <message>
        <source>Gần đây</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>0. No files</source>
        <translation>0. No files</translation>
    </message>
    <message>
        <source>Thoát</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Tiện ích</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Ghi lại hành động chuột</source>
        <translation>Record mouse actions</translation>
    </message>
    <message>
        <source>Quản lý chương trình</source>
        <translation>Program Manager</translation>
    </message>
    <message>
        <source>Cài đặt</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Kịch bản</source>
        <translation>Script</translation>
    </message>
    <message>
        <source>Chạy kịch bản</source>
        <translation>Play script</translation>
    </message>
    <message>
        <source>Dừng kịch bản</source>
        <translation>Stop script</translation>
    </message>
    <message>
        <source>Lặp lại</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Chèn thêm</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Trợ giúp</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Hướng dẫn sử dụng </source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>Thông tin</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Tạo mới</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Mở </source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Lưu</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Lưu tại ...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Chạy</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Chạy toàn bộ kịch bản</source>
        <translation>Play the whole script</translation>
    </message>
    <message>
        <source>Chạy các dòng đã chọn</source>
        <translation>Play selected lines</translation>
    </message>
    <message>
        <source>Dừng</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Chèn</source>
        <translation>Insert</translation>
    </message>
    <message>
        <source>Recorder</source>
        <translation>Recorder</translation>
    </message>
    <message>
        <source>Sửa</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Chọn hết</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Sao chép</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Cắt</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Dán </source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Xóa</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Lên một dòng</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Xuống một dòng</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>Đóng</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Click và Send</source>
        <translation>Click and Send</translation>
    </message>
    <message>
        <source>Cửa sổ</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Tập tin</source>
        <translation>File</translation>
    </message>
    <message>
        <source>ClipBoard</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>Khác</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>Đóng cửa sổ</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>Đợi chương trình mở</source>
        <translation>Wait for program</translation>
    </message>
    <message>
        <source>Di chuyển/Thay đổi kích thước</source>
        <translation>Move/Resize</translation>
    </message>
    <message>
        <source>Hiện cửa sổ lên trên</source>
        <translation>Bring window to front</translation>
    </message>
    <message>
        <source>[DK] Nếu cửa sổ tồn tại</source>
        <translation>[IF] Window exists</translation>
    </message>
    <message>
        <source>Mở một tập tin</source>
        <translation>Open a file</translation>
    </message>
    <message>
        <source>Sao chép tập tin</source>
        <translation>Copy file</translation>
    </message>
    <message>
        <source>Xóa tập tin</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>[DK] Nếu tập tin tồn tại</source>
        <translation>[IF] File exists</translation>
    </message>
    <message>
        <source>Xóa bộ nhớ ClipBoard</source>
        <translation>Clear clipboard</translation>
    </message>
    <message>
        <source>Dán từ ClipBoard</source>
        <translation>Paste from clipboard</translation>
    </message>
    <message>
        <source>Thêm văn bản vào ClipBoard</source>
        <translation>Put text on clipboard</translation>
    </message>
    <message>
        <source>Chạy thêm kịch bản</source>
        <translation>Run another script</translation>
    </message>
    <message>
        <source>Mã màu</source>
        <translation>Colour code</translation>
    </message>
    <message>
        <source>Hiện một thông báo</source>
        <translation>Show a message</translation>
    </message>
    <message>
        <source>Mở một trang web</source>
        <translation>Open a web page</translation>
    </message>
    <message>
        <source>Tắt máy tính</source>
        <translation>Shut down the computer</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Có</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Không</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Không mở được &quot;%1&quot;: %2</source>
        <translation>Could not open &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>StoredTexts</name>
    <message>
        <source>Chuột Trái</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>Chuột Phải</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>Chuột Trái 2 Lần</source>
        <translation>Left double-click</translation>
    </message>
    <message>
        <source>Chuột Phải 2 Lần</source>
        <translation>Right double-click</translation>
    </message>
    <message>
        <source>Lăn chuột lên</source>
        <translation>Wheel up</translation>
    </message>
    <message>
        <source>Lăn chuột xuống</source>
        <translation>Wheel down</translation>
    </message>
    <message>
        <source>Bàn phím</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Chế độ chiếm chuột</source>
        <translation>Mouse capture mode</translation>
    </message>
    <message>
        <source>STT</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Phím</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>Kiểu</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Chờ</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>Cửa sổ</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Đè</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>Ghi chú</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Hiện tại/Kết thúc: </source>
        <translation>Progress: </translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>Đã có phiên bản mới, bạn có muốn nâng cấp ?</source>
        <translation>A new version is available. Do you want to upgrade?</translation>
    </message>
</context>
</TS>
