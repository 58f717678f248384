<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message>
        <source>Axiscope-Corvex-V1.00</source>
        <translation>Axiscope-Corvex-V1.00</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open serial port</translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation>Serial Port Config</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>自动刷新</source>
        <translation>auto refresh</translation>
    </message>
    <message>
        <source>手动刷新</source>
        <translation>Manual refresh</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>file</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>option</translation>
    </message>
    <message>
        <source>状态监控</source>
        <translation>Condition monitoring</translation>
    </message>
    <message>
        <source>机型选择</source>
        <translation>Model selection</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>language</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>help</translation>
    </message>
    <message>
        <source>单轴设备地址：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>驱动器状态</source>
        <translation>Driver Status</translation>
    </message>
    <message>
        <source>IO状态</source>
        <translation>IO status</translation>
    </message>
    <message>
        <source>CiA402状态</source>
        <translation>CiA402Satus</translation>
    </message>
    <message>
        <source>数据窗口</source>
        <translation>Data window</translation>
    </message>
    <message>
        <source>HEX显示</source>
        <translation>HEX Show</translation>
    </message>
    <message>
        <source>时间戳</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>保存数据</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>清除窗口</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>1-基础参数</source>
        <translation>1-Basic Parameters</translation>
    </message>
    <message>
        <source>2-模式控制</source>
        <translation>2-Working Method</translation>
    </message>
    <message>
        <source>3-输入/输出参数</source>
        <translation>3-DI/DO Parameters</translation>
    </message>
    <message>
        <source>4-PDO配置</source>
        <translation>4-PDO Settings</translation>
    </message>
    <message>
        <source>5-程序控制</source>
        <translation>5-Program Control</translation>
    </message>
    <message>
        <source>CAN调试</source>
        <translation>CAN debug</translation>
    </message>
    <message>
        <source>一键配置</source>
        <translation>One-click Setup</translation>
    </message>
    <message>
        <source>机器人控制</source>
        <translation>Robot Control</translation>
    </message>
    <message>
        <source>连接状态：ON</source>
        <translation>Connection status: ON</translation>
    </message>
    <message>
        <source>连接状态：OFF</source>
        <translation>Connection status: OFF</translation>
    </message>
    <message>
        <source>串口打开成功</source>
        <translation>Serial port success open</translation>
    </message>
    <message>
        <source>串口关闭成功</source>
        <translation>Serial port success close</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>close port</translation>
    </message>
    <message>
        <source>解码</source>
        <translation>Decode</translation>
    </message>
    <message>
        <source>总线</source>
        <translation>Bus</translation>
    </message>
    <message>
        <source>链路节奏</source>
        <translation>Link pace</translation>
    </message>
    <message>
        <source>按应答</source>
        <translation>On answer</translation>
    </message>
    <message>
        <source>示波器</source>
        <translation>Scope</translation>
    </message>
</context>
<context>
    <name>BasicParamPageForm</name>
    <message>
        <source>读取参数</source>
        <translation>Read Parameters</translation>
    </message>
    <message>
        <source>下载参数</source>
        <translation>Download Parameters</translation>
    </message>
    <message>
        <source>上位机参数1</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>当前值2</source>
        <translation>Current Value</translation>
    </message>
    <message>
        <source>设置值3</source>
        <translation>Set Value</translation>
    </message>
    <message>
        <source>范围4</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>读取5</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入6</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>ModeControlPageForm</name>
    <message>
        <source>基础参数</source>
        <translation>Basic Parameters</translation>
    </message>
    <message>
        <source>参数组1</source>
        <translation>Parameter Group1</translation>
    </message>
    <message>
        <source>起始速度rpm:</source>
        <translation>Start Speed RPM:</translation>
    </message>
    <message>
        <source>加速时间rps/s:</source>
        <translation>Acceleration Time rps/s:</translation>
    </message>
    <message>
        <source>位置模式运行速度rpm:</source>
        <translation>(PP Mode) Working Speed:</translation>
    </message>
    <message>
        <source>速度模式运行速度rpm:</source>
        <translation>(PV Mode) Working Speed:</translation>
    </message>
    <message>
        <source>减速时间rps/s:</source>
        <translation>Deceleration Time rps/s:</translation>
    </message>
    <message>
        <source>脉冲位置pulse:</source>
        <translation>Pulsese:</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>Read Parameters</translation>
    </message>
    <message>
        <source>下载参数</source>
        <translation>Download Parameters</translation>
    </message>
    <message>
        <source>参数组2</source>
        <translation>Parameter Group2</translation>
    </message>
    <message>
        <source>起始速度 rpm:</source>
        <translation>Start Speed RPM:</translation>
    </message>
    <message>
        <source>加速时间 rps/s:</source>
        <translation>Acceleration Time rps/s:</translation>
    </message>
    <message>
        <source>位置模式运行速度 rpm:</source>
        <translation>(PP Mode) Working Speed:</translation>
    </message>
    <message>
        <source>减速时间 rps/s:</source>
        <translation>Deceleration Time rps/s:</translation>
    </message>
    <message>
        <source>脉冲位置 pulse:</source>
        <translation>Pulsese:</translation>
    </message>
    <message>
        <source>回原点模式（可选择的回零模式：17,18,24,49）</source>
        <translation>Homing Mode(Option:17 18 24 29)</translation>
    </message>
    <message>
        <source>回零模式：</source>
        <translation>Homing Mode：</translation>
    </message>
    <message>
        <source>17-回零模式-负限位</source>
        <translation>17-negative limit mode</translation>
    </message>
    <message>
        <source>18-回零模式-正限位</source>
        <translation>18-postive limit mode</translation>
    </message>
    <message>
        <source>24-回零模式-正向原点模式</source>
        <translation>24-forward homing</translation>
    </message>
    <message>
        <source>29-回零模式-反向原点模式</source>
        <translation>29 reverse homing</translation>
    </message>
    <message>
        <source>41-回零模式-反方向寻找原点-立即停</source>
        <translation>41-negative limit mode immediately stop</translation>
    </message>
    <message>
        <source>42-回零模式-正方向寻找原点-立即停</source>
        <translation>42-postive limit mode immediately stop</translation>
    </message>
    <message>
        <source>xx-未配置</source>
        <translation>xx-No Config</translation>
    </message>
    <message>
        <source>回零速度RPM：</source>
        <translation>Homing Speed RPM:</translation>
    </message>
    <message>
        <source>查询速度RPM：</source>
        <translation>Query Speed RPM：</translation>
    </message>
    <message>
        <source>加减速时间rps/s：</source>
        <translation>Acc/Dec Time rps/s：</translation>
    </message>
    <message>
        <source>补偿值 pluse：</source>
        <translation>Offset pulses：</translation>
    </message>
    <message>
        <source>回原点启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>回原点停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>通用控制</source>
        <translation>General Control</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>释放</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>清除警报</source>
        <translation>Clear Alarm</translation>
    </message>
    <message>
        <source>恢复出厂设置</source>
        <translation>Factory Reset</translation>
    </message>
    <message>
        <source>储存掉电参数</source>
        <translation>Save Parameters</translation>
    </message>
    <message>
        <source>速度模式（参数组1）</source>
        <translation>PV Mode(Parameter Group 1)</translation>
    </message>
    <message>
        <source>速度触发</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>位置模式-1-控制（参数组1）</source>
        <translation>PP Mode-1-Control(Parameter Group1)</translation>
    </message>
    <message>
        <source>相对位置</source>
        <translation>Relative Position</translation>
    </message>
    <message>
        <source>绝对位置</source>
        <translation>Absolute Position</translation>
    </message>
    <message>
        <source>位置模式-2-控制（参数组1）</source>
        <translation>PP Mode-2-Control(Parameter Group1)</translation>
    </message>
    <message>
        <source>恒速往复运动启动</source>
        <translation>Start Reciprocating Motion</translation>
    </message>
    <message>
        <source>恒速往复运动停止</source>
        <translation>Stop Reciprocating Motion</translation>
    </message>
    <message>
        <source>位置模式-3-控制（参数组1+参数组2）</source>
        <translation>PP Mode-3-Control(Parameter Group1+2)</translation>
    </message>
    <message>
        <source>变参数运动-启动-一次</source>
        <translation>New Parameter Motion - Once</translation>
    </message>
    <message>
        <source>变参数运动-启动-循环</source>
        <translation>New Parameter Motion - Cycles</translation>
    </message>
    <message>
        <source>变参数运动-停止</source>
        <translation>New Parameter Motion – Stop</translation>
    </message>
</context>
<context>
    <name>DriveStatusTabForm</name>
    <message>
        <source>到位标志</source>
        <translation>In Place</translation>
    </message>
    <message>
        <source>回原点完成</source>
        <translation>Homing completed</translation>
    </message>
    <message>
        <source>电机运行</source>
        <translation>Working</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
</context>
<context>
    <name>TerminalStatusTabForm</name>
    <message>
        <source>输入端子：</source>
        <translation>Input：</translation>
    </message>
    <message>
        <source>输出端子：</source>
        <translation>Output：</translation>
    </message>
</context>
<context>
    <name>Cia402StatusTabForm</name>
    <message>
        <source>603F-驱动器故障码0x</source>
        <translation>603F Fault Code 0x</translation>
    </message>
    <message>
        <source>6041-状态字0x</source>
        <translation>6041 Status Word 0x</translation>
    </message>
    <message>
        <source>6061-运行模式状态</source>
        <translation>6061 Control Mode</translation>
    </message>
    <message>
        <source>6064-驱动器实际位置</source>
        <translation>6064 Actual Position</translation>
    </message>
    <message>
        <source>60FD-输入端子状态0x</source>
        <translation>60FD Input Status 0x</translation>
    </message>
    <message>
        <source>606C-当前速度</source>
        <translation>606C Current Velocity</translation>
    </message>
</context>
<context>
    <name>uartCfg</name>
    <message>
        <source>串口:</source>
        <translation>Serial Port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud Rate:</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>custom</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>custom</translation>
    </message>
    <message>
        <source>连接方式:</source>
        <translation>Link:</translation>
    </message>
    <message>
        <source>串口适配器</source>
        <translation>Serial adapter</translation>
    </message>
    <message>
        <source>CAN接口</source>
        <translation>CAN interface</translation>
    </message>
    <message>
        <source>插件:</source>
        <translation>Plugin:</translation>
    </message>
    <message>
        <source>接口:</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>比特率:</source>
        <translation>Bit rate:</translation>
    </message>
</context>
<context>
    <name>TrafficLog</name>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Text File(*.txt)</source>
        <translation>Text File(*.txt)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File to open file!</source>
        <translation>File to open file!</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Successfully save the file!</source>
        <translation>Successfully save the file!</translation>
    </message>
    <message>
        <source>candump 日志(*.log)</source>
        <translation>candump Log(*.log)</translation>
    </message>
    <message>
        <source>Vector ASC 日志(*.asc)</source>
        <translation>Vector ASC Log(*.asc)</translation>
    </message>
    <message>
        <source>PEAK TRC 日志(*.trc)</source>
        <translation>PEAK TRC Log(*.trc)</translation>
    </message>
</context>
<context>
    <name>BasicParamPage</name>
    <message>
        <source>配置参数</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>性能参数</source>
        <translation>Function Parameters</translation>
    </message>
    <message>
        <source>驱动器节点号</source>
        <translation>Drive node number</translation>
    </message>
    <message>
        <source>电流设置 0.1A*n:</source>
        <translation>Current setting 0.1A * n:</translation>
    </message>
    <message>
        <source>细分设置</source>
        <translation>Set Subdivision</translation>
    </message>
    <message>
        <source>锁机电流</source>
        <translation>Lock Current</translation>
    </message>
    <message>
        <source>设置驱动器节点号</source>
        <translation>Set drive node number</translation>
    </message>
    <message>
        <source>设置通讯波特率</source>
        <translation>Set communication baud rate</translation>
    </message>
    <message>
        <source>超程停车方式</source>
        <translation>Overtravel Stop Option</translation>
    </message>
    <message>
        <source>总线控制方式/脉冲方向(P/D)控制方式选择</source>
        <translation>Bus Mode/Pul Dir(P/D) Mode Sel</translation>
    </message>
    <message>
        <source>功能码值是否更新到EEPOM</source>
        <translation>function code value updated to EEPOM</translation>
    </message>
    <message>
        <source>电流环比例系数</source>
        <translation>Current loop ratio coefficient</translation>
    </message>
    <message>
        <source>电流环积分增益</source>
        <translation>Current loop integration gain</translation>
    </message>
    <message>
        <source>0—半流</source>
        <translation>0-Half flow</translation>
    </message>
    <message>
        <source>1—全流</source>
        <translation>1- Full flow</translation>
    </message>
    <message>
        <source>0—停止</source>
        <translation>0- Stop</translation>
    </message>
    <message>
        <source>1—急停</source>
        <translation>1- Emergency stop</translation>
    </message>
    <message>
        <source>2—无效</source>
        <translation>2- Invalid</translation>
    </message>
    <message>
        <source>0—总线控制</source>
        <translation>0- Bus control</translation>
    </message>
    <message>
        <source>1—外部脉冲/方向（P/D）控制方式</source>
        <translation>1- External Pul/Dir(P/D)</translation>
    </message>
    <message>
        <source>2—双脉冲控制方式</source>
        <translation>2- Dual pulse control mode</translation>
    </message>
    <message>
        <source>0—属性为 RW/S 的参数同步更新到EEPROM</source>
        <translation>0- Param RW/S sync update to EEPROM</translation>
    </message>
    <message>
        <source>1—不更新</source>
        <translation>1- Do not update</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>IoPageForm</name>
    <message>
        <source>读取参数</source>
        <translation>Read Parameters</translation>
    </message>
    <message>
        <source>下载参数</source>
        <translation>Download Parameters</translation>
    </message>
    <message>
        <source>输入输出端子配置</source>
        <translation>DI/DO Port Config</translation>
    </message>
    <message>
        <source>输入端子PU功能：</source>
        <translation>DI Port PU funtion:</translation>
    </message>
    <message>
        <source>输入端子DR功能：</source>
        <translation>DI Port DR funtion:</translation>
    </message>
    <message>
        <source>输入端子X0功能：</source>
        <translation>DI Port X0 funtion:</translation>
    </message>
    <message>
        <source>输入端子X1功能：</source>
        <translation>DI Port X1 funtion:</translation>
    </message>
    <message>
        <source>输入端子X2功能：</source>
        <translation>DI Port X2 funtion:</translation>
    </message>
    <message>
        <source>输入端子X3功能：</source>
        <translation>DI Port X3 funtion:</translation>
    </message>
    <message>
        <source>输入端子X4功能：</source>
        <translation>DI Port X4 funtion:</translation>
    </message>
    <message>
        <source>输入端子X5功能：</source>
        <translation>DI Port X5 funtion:</translation>
    </message>
    <message>
        <source>输入端子X6功能：</source>
        <translation>DI Port X6 funtion:</translation>
    </message>
    <message>
        <source>输入端子X7功能：</source>
        <translation>DI Port X7 funtion:</translation>
    </message>
    <message>
        <source>输出端子Y0功能：</source>
        <translation>DO Port Y0 funtion:</translation>
    </message>
    <message>
        <source>输出端子Y1功能：</source>
        <translation>DO Port Y1 funtion:</translation>
    </message>
    <message>
        <source>输出端子Y2功能：</source>
        <translation>DO Port Y2 funtion:</translation>
    </message>
    <message>
        <source>输出端子Y3功能：</source>
        <translation>DO Port Y3 funtion:</translation>
    </message>
    <message>
        <source>电平反转</source>
        <translation>Level reversal</translation>
    </message>
</context>
<context>
    <name>IoPage</name>
    <message>
        <source>0-未定义</source>
        <translation>0- Undefined</translation>
    </message>
    <message>
        <source>1-原点信号</source>
        <translation>1-Homing</translation>
    </message>
    <message>
        <source>2-正限位信号</source>
        <translation>2-Positive Limit</translation>
    </message>
    <message>
        <source>3-反限位信号</source>
        <translation>3-Negative Limit</translation>
    </message>
    <message>
        <source>4-电机使能信号</source>
        <translation>4-MotoreEnableSignal</translation>
    </message>
    <message>
        <source>5-电机释放信号</source>
        <translation>5-MotoreDisableSignal</translation>
    </message>
    <message>
        <source>6-报警清除信号</source>
        <translation>6-AlarmClearSignal</translation>
    </message>
    <message>
        <source>7-恢复出厂信号</source>
        <translation>7- Restore factory signal</translation>
    </message>
    <message>
        <source>8-停止信号</source>
        <translation>8-Stop signal</translation>
    </message>
    <message>
        <source>9-急停信号</source>
        <translation>9-Emergency stop signal</translation>
    </message>
    <message>
        <source>10-位置模式运动</source>
        <translation>10- Position mode movement</translation>
    </message>
    <message>
        <source>11-速度模式运动</source>
        <translation>11- Speed mode movement</translation>
    </message>
    <message>
        <source>12-JOG+运动</source>
        <translation>12-JOG+Sport</translation>
    </message>
    <message>
        <source>13-JOG-运动</source>
        <translation>13 JOG- Sport</translation>
    </message>
    <message>
        <source>14-回原点使能信号</source>
        <translation>14- Return to origin enable signal</translation>
    </message>
    <message>
        <source>1-报警信号</source>
        <translation>1- Alarm signal</translation>
    </message>
    <message>
        <source>2-驱动器状态信号</source>
        <translation>2- Driver status signal</translation>
    </message>
    <message>
        <source>3-回原点完成信号</source>
        <translation>3-Return to origin completion signal</translation>
    </message>
    <message>
        <source>4-到位信号</source>
        <translation>4-In place signal</translation>
    </message>
    <message>
        <source>5-输出高电平</source>
        <translation>5-Output high level</translation>
    </message>
    <message>
        <source>6-输出低电平</source>
        <translation>6-Output low level</translation>
    </message>
</context>
<context>
    <name>SdoDebugPageForm</name>
    <message>
        <source>CANopen SDO调试</source>
        <translation>CANopen SDO debug</translation>
    </message>
    <message>
        <source>设备地址:</source>
        <translation>Device address:</translation>
    </message>
    <message>
        <source>索引HEX:0x</source>
        <translation>Index HEX: 0x</translation>
    </message>
    <message>
        <source>子索引HEX:0x</source>
        <translation>Sub index HEX: 0x</translation>
    </message>
    <message>
        <source>数据长度:</source>
        <translation>Data length:</translation>
    </message>
    <message>
        <source>8位</source>
        <translation>8bit</translation>
    </message>
    <message>
        <source>16位</source>
        <translation>16bit</translation>
    </message>
    <message>
        <source>32位</source>
        <translation>32bit</translation>
    </message>
    <message>
        <source>数据:</source>
        <translation>data:</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
</context>
<context>
    <name>PdoPageForm</name>
    <message>
        <source>读取参数</source>
        <translation>Read Parameters</translation>
    </message>
    <message>
        <source>下载参数</source>
        <translation>Download Parameters</translation>
    </message>
    <message>
        <source>RPDO配置 </source>
        <translation>RPDO Setting </translation>
    </message>
    <message>
        <source>TPDO配置</source>
        <translation>TPDO Setting</translation>
    </message>
    <message>
        <source>RPDO-0-映射1：</source>
        <translation>RPDO-0 Mapping 1:</translation>
    </message>
    <message>
        <source>RPDO-0-映射2：</source>
        <translation>RPDO-0 Mapping 2:</translation>
    </message>
    <message>
        <source>RPDO-0-映射3：</source>
        <translation>RPDO-0 Mapping 3:</translation>
    </message>
    <message>
        <source>RPDO-0-映射4：</source>
        <translation>RPDO-0 Mapping 4:</translation>
    </message>
    <message>
        <source>RPDO-1-映射1：</source>
        <translation>RPDO-1 Mapping 1:</translation>
    </message>
    <message>
        <source>RPDO-1-映射2：</source>
        <translation>RPDO-1 Mapping 2:</translation>
    </message>
    <message>
        <source>RPDO-1-映射3：</source>
        <translation>RPDO-1 Mapping 3:</translation>
    </message>
    <message>
        <source>RPDO-1-映射4：</source>
        <translation>RPDO-1 Mapping 4:</translation>
    </message>
    <message>
        <source>RPDO-2-映射1：</source>
        <translation>RPDO-2 Mapping 1:</translation>
    </message>
    <message>
        <source>RPDO-2-映射2：</source>
        <translation>RPDO-2 Mapping 2:</translation>
    </message>
    <message>
        <source>RPDO-2-映射3：</source>
        <translation>RPDO-2 Mapping 3:</translation>
    </message>
    <message>
        <source>RPDO-2-映射4：</source>
        <translation>RPDO-2 Mapping 4:</translation>
    </message>
    <message>
        <source>RPDO-3-映射1：</source>
        <translation>RPDO-3 Mapping 1:</translation>
    </message>
    <message>
        <source>RPDO-3-映射2：</source>
        <translation>RPDO-3 Mapping 2:</translation>
    </message>
    <message>
        <source>RPDO-3-映射3：</source>
        <translation>RPDO-3 Mapping 3:</translation>
    </message>
    <message>
        <source>RPDO-3-映射4：</source>
        <translation>RPDO-3 Mapping 4:</translation>
    </message>
    <message>
        <source>TPDO-0-COB-ID：</source>
        <translation>TPDO-0-COB-ID:</translation>
    </message>
    <message>
        <source>TPDO-1-COB-ID：</source>
        <translation>TPDO-1-COB-ID:</translation>
    </message>
    <message>
        <source>TPDO-2-COB-ID：</source>
        <translation>TPDO-2-COB-ID:</translation>
    </message>
    <message>
        <source>TPDO-3-COB-ID：</source>
        <translation>TPDO-3-COB-ID:</translation>
    </message>
    <message>
        <source>传输类型：</source>
        <translation>Transmission：</translation>
    </message>
    <message>
        <source>禁止时间：</source>
        <translation>Prohibited Time：</translation>
    </message>
    <message>
        <source>事件定时器：</source>
        <translation>Event Timer:</translation>
    </message>
    <message>
        <source>TPDO-0-映射1：</source>
        <translation>TPDO-0 Map 1:</translation>
    </message>
    <message>
        <source>TPDO-0-映射2：</source>
        <translation>TPDO-0 Map 2:</translation>
    </message>
    <message>
        <source>TPDO-0-映射3：</source>
        <translation>TPDO-0 Map 3:</translation>
    </message>
    <message>
        <source>TPDO-0-映射4：</source>
        <translation>TPDO-0 Map 4:</translation>
    </message>
    <message>
        <source>TPDO-1-映射1：</source>
        <translation>TPDO-1 Map 1:</translation>
    </message>
    <message>
        <source>TPDO-1-映射2：</source>
        <translation>TPDO-1 Map 2:</translation>
    </message>
    <message>
        <source>TPDO-1-映射3：</source>
        <translation>TPDO-1 Map 3:</translation>
    </message>
    <message>
        <source>TPDO-1-映射4：</source>
        <translation>TPDO-1 Map 4:</translation>
    </message>
    <message>
        <source>TPDO-2-映射1：</source>
        <translation>TPDO-2 Map 1:</translation>
    </message>
    <message>
        <source>TPDO-2-映射2：</source>
        <translation>TPDO-2 Map 2:</translation>
    </message>
    <message>
        <source>TPDO-2-映射3：</source>
        <translation>TPDO-2 Map 3:</translation>
    </message>
    <message>
        <source>TPDO-2-映射4：</source>
        <translation>TPDO-2 Map 4:</translation>
    </message>
    <message>
        <source>TPDO-3-映射1：</source>
        <translation>TPDO-3 Map 1:</translation>
    </message>
    <message>
        <source>TPDO-3-映射2：</source>
        <translation>TPDO-3 Map 2:</translation>
    </message>
    <message>
        <source>TPDO-3-映射3：</source>
        <translation>TPDO-3 Map 3:</translation>
    </message>
    <message>
        <source>TPDO-3-映射4：</source>
        <translation>TPDO-3 Map 4:</translation>
    </message>
</context>
<context>
    <name>PdoPage</name>
    <message>
        <source>00000000-无</source>
        <translation>00000000-None</translation>
    </message>
    <message>
        <source>60400010-控制字</source>
        <translation>60400010- Control word</translation>
    </message>
    <message>
        <source>605D0010-halt控制寄存器</source>
        <translation>605D0010-Halt control register</translation>
    </message>
    <message>
        <source>60600008-运行模式控制寄存器</source>
        <translation>6060008- Run Mode Control Register</translation>
    </message>
    <message>
        <source>607A0020-总脉冲数</source>
        <translation>607A0020- Total number of pulses</translation>
    </message>
    <message>
        <source>607C0020-回原点偏移补偿</source>
        <translation>607A0020- Total number of pulses</translation>
    </message>
    <message>
        <source>60810020-最大速度</source>
        <translation>60810020- Maximum speed</translation>
    </message>
    <message>
        <source>60830020-加速时间</source>
        <translation>60830020- Acceleration time</translation>
    </message>
    <message>
        <source>60840020-减速时间</source>
        <translation>60840020- Deceleration time</translation>
    </message>
    <message>
        <source>60980008-回原点模式</source>
        <translation>60980008- Return to Origin Mode</translation>
    </message>
    <message>
        <source>60990120-回原点速度</source>
        <translation>60990120 Return to Origin Speed</translation>
    </message>
    <message>
        <source>60990220-回原点查询速度</source>
        <translation>60990220- Return to origin query speed</translation>
    </message>
    <message>
        <source>609A0020-回原点加减速时间</source>
        <translation>609A0020 Return to origin ACC and DEC time</translation>
    </message>
    <message>
        <source>60FF0020-最大速度</source>
        <translation>60FF0020- Maximum speed</translation>
    </message>
    <message>
        <source>603F0010-驱动器故障码</source>
        <translation>603F0010 Driver Fault Code</translation>
    </message>
    <message>
        <source>60410010-状态字</source>
        <translation>60410010 Status Word</translation>
    </message>
    <message>
        <source>60610008-运行模式状态寄存器</source>
        <translation>6061008-Running Mode Status Register</translation>
    </message>
    <message>
        <source>60640020-驱动器实际位置寄存器</source>
        <translation>60640020- Driver actual position register</translation>
    </message>
    <message>
        <source>606C0020-当前速度</source>
        <translation>606C0020 Current speed</translation>
    </message>
    <message>
        <source>60FD0020-输入端子状态</source>
        <translation>60FD0020- Input terminal status</translation>
    </message>
</context>
<context>
    <name>ProgramPageForm</name>
    <message>
        <source>程序总步数:</source>
        <translation>Subdivision:</translation>
    </message>
    <message>
        <source>1步</source>
        <translation>1 step</translation>
    </message>
    <message>
        <source>2步</source>
        <translation>2 step</translation>
    </message>
    <message>
        <source>3步</source>
        <translation>3 step</translation>
    </message>
    <message>
        <source>4步</source>
        <translation>4 step</translation>
    </message>
    <message>
        <source>5步</source>
        <translation>5 step</translation>
    </message>
    <message>
        <source>6步</source>
        <translation>6 step</translation>
    </message>
    <message>
        <source>7步</source>
        <translation>7 step</translation>
    </message>
    <message>
        <source>8步</source>
        <translation>8 step</translation>
    </message>
    <message>
        <source>9步</source>
        <translation>9 step</translation>
    </message>
    <message>
        <source>10步</source>
        <translation>10 step</translation>
    </message>
    <message>
        <source>11步</source>
        <translation>11 step</translation>
    </message>
    <message>
        <source>12步</source>
        <translation>12 step</translation>
    </message>
    <message>
        <source>13步</source>
        <translation>13 step</translation>
    </message>
    <message>
        <source>14步</source>
        <translation>14 step</translation>
    </message>
    <message>
        <source>15步</source>
        <translation>15 step</translation>
    </message>
    <message>
        <source>16步</source>
        <translation>16 step</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>Read Parameters</translation>
    </message>
    <message>
        <source>下载参数</source>
        <translation>Download Parameters</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>idle</translation>
    </message>
    <message>
        <source>输入:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>0-无</source>
        <translation>0- None</translation>
    </message>
    <message>
        <source>输出:</source>
        <translation>Output:</translation>
    </message>
</context>
<context>
    <name>ProgramPage</name>
    <message>
        <source>0-无</source>
        <translation>0- None</translation>
    </message>
    <message>
        <source>1-位置模式</source>
        <translation>1- PP Mode</translation>
    </message>
    <message>
        <source>3-速度模式</source>
        <translation>3-PV Mode</translation>
    </message>
    <message>
        <source>6-回原点模式</source>
        <translation>6-HM Mode</translation>
    </message>
    <message>
        <source>0-相对位置</source>
        <translation>0- Relative position</translation>
    </message>
    <message>
        <source>1-绝对位置</source>
        <translation>1- Absolute position</translation>
    </message>
    <message>
        <source>17-回零模式</source>
        <translation>17- Zero return mode</translation>
    </message>
    <message>
        <source>18-回零模式</source>
        <translation>18- Zero return mode</translation>
    </message>
    <message>
        <source>24-回零模式</source>
        <translation>24- Zero return mode</translation>
    </message>
    <message>
        <source>29-回零模式</source>
        <translation>29- Zero return mode</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>转下一步</source>
        <translation>Go to the next step</translation>
    </message>
    <message>
        <source>跳转-指定步骤</source>
        <translation>Jump - Specify Steps</translation>
    </message>
    <message>
        <source>等待跳转-过程</source>
        <translation>Waiting for jump - process</translation>
    </message>
    <message>
        <source>等待跳转-结束</source>
        <translation>Waiting for jump - end</translation>
    </message>
    <message>
        <source>判断跳转</source>
        <translation>Judge jump</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>步骤%1</source>
        <translation>step %1</translation>
    </message>
</context>
<context>
    <name>OneKeyPageForm</name>
    <message>
        <source>工作模式</source>
        <translation>Work Mode</translation>
    </message>
    <message>
        <source>0-未定义</source>
        <translation>0- Undefined</translation>
    </message>
    <message>
        <source>1-位置模式</source>
        <translation>1- PP Mode</translation>
    </message>
    <message>
        <source>3-速度模式</source>
        <translation>3-PV Mode</translation>
    </message>
    <message>
        <source>6-回原点模式</source>
        <translation>6-HM Mode</translation>
    </message>
    <message>
        <source>基础参数</source>
        <translation>Basic Parameters</translation>
    </message>
    <message>
        <source>模式控制-参数组1</source>
        <translation>Control-Parameter Group1</translation>
    </message>
    <message>
        <source>模式控制-回原点参数</source>
        <translation>Control-HM Parameters</translation>
    </message>
    <message>
        <source>输入/输出参数</source>
        <translation>DI/DO Parameters</translation>
    </message>
    <message>
        <source>PDO配置</source>
        <translation>PDO Settings</translation>
    </message>
    <message>
        <source>一键读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>一键配置</source>
        <translation>One-click Setup</translation>
    </message>
    <message>
        <source>停止一键操作</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>储存掉电参数</source>
        <translation>Save Parameters</translation>
    </message>
    <message>
        <source>导入参数</source>
        <translation>Import Parameters</translation>
    </message>
    <message>
        <source>导出参数</source>
        <translation>Export Parameters</translation>
    </message>
    <message>
        <source>与驱动器比较</source>
        <translation>Compare with drive</translation>
    </message>
</context>
<context>
    <name>ParamFile</name>
    <message>
        <source>%1 项参数无效，已跳过</source>
        <translation>%1 invalid entries were skipped</translation>
    </message>
    <message>
        <source>第 %1 行：%2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>DCF 文件错误，%1</source>
        <translation>DCF file error, %1</translation>
    </message>
    <message>
        <source>数值 %1 超出 %2 的范围</source>
        <translation>value %1 is outside the range of %2</translation>
    </message>
    <message>
        <source>%1 项参数无效，已跳过（第一项：%2）</source>
        <translation>%1 invalid entries were skipped (the first: %2)</translation>
    </message>
    <message>
        <source>%1 个对象不在页面中，已跳过</source>
        <translation>%1 objects the pages do not hold were skipped</translation>
    </message>
    <message>
        <source>导入参数</source>
        <translation>Import Parameters</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Read As</source>
        <translation>Read As</translation>
    </message>
    <message>
        <source>xml File(*.xml)</source>
        <translation>xml File(*.xml)</translation>
    </message>
    <message>
        <source>DCF File(*.dcf)</source>
        <translation>DCF File(*.dcf)</translation>
    </message>
    <message>
        <source>EDS File(*.eds)</source>
        <translation>EDS File(*.eds)</translation>
    </message>
</context>
<context>
    <name>StatusPanel</name>
    <message>
        <source>未准备好启动</source>
        <translation>Not ready to switch on</translation>
    </message>
    <message>
        <source>禁止启动</source>
        <translation>Switch on disabled</translation>
    </message>
    <message>
        <source>准备启动</source>
        <translation>Ready to switch on</translation>
    </message>
    <message>
        <source>已启动</source>
        <translation>Switched on</translation>
    </message>
    <message>
        <source>运行使能</source>
        <translation>Operation enabled</translation>
    </message>
    <message>
        <source>快速停止有效</source>
        <translation>Quick stop active</translation>
    </message>
    <message>
        <source>故障响应有效</source>
        <translation>Fault reaction active</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>Unknown state</translation>
    </message>
</context>
<context>
    <name>BusPageForm</name>
    <message>
        <source>总线上的节点</source>
        <translation>Nodes on the bus</translation>
    </message>
    <message>
        <source>节点</source>
        <translation>Node</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>心跳</source>
        <translation>Heartbeat</translation>
    </message>
    <message>
        <source>厂商</source>
        <translation>Vendor</translation>
    </message>
    <message>
        <source>产品</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Revision</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>硬件版本</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>最近紧急报文</source>
        <translation>Last emergency</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>使用此节点</source>
        <translation>Use this node</translation>
    </message>
    <message>
        <source>NMT命令</source>
        <translation>NMT commands</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>预运行</source>
        <translation>Pre-operational</translation>
    </message>
    <message>
        <source>复位节点</source>
        <translation>Reset node</translation>
    </message>
    <message>
        <source>复位通信</source>
        <translation>Reset communication</translation>
    </message>
    <message>
        <source>所有节点</source>
        <translation>All nodes</translation>
    </message>
    <message>
        <source>错误历史 (1003)</source>
        <translation>Error history (1003)</translation>
    </message>
    <message>
        <source>读取错误历史</source>
        <translation>Read error history</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>附加信息</source>
        <translation>Additional information</translation>
    </message>
    <message>
        <source>紧急报文记录</source>
        <translation>Emergency history</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>错误寄存器</source>
        <translation>Error register</translation>
    </message>
</context>
<context>
    <name>BusPage</name>
    <message>
        <source>找到 %1 个节点</source>
        <translation>%1 nodes found</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>页面任务或一键配置正在进行，请在其结束后再试。</source>
        <translation>A page job or a one-key run is in progress: try again when it has ended.</translation>
    </message>
    <message>
        <source>扫描中…</source>
        <translation>Scanning…</translation>
    </message>
    <message>
        <source>停止所有节点？</source>
        <translation>Stop all nodes?</translation>
    </message>
    <message>
        <source>停止节点 %1？</source>
        <translation>Stop node %1?</translation>
    </message>
    <message>
        <source>复位所有节点？</source>
        <translation>Reset all nodes?</translation>
    </message>
    <message>
        <source>复位节点 %1？</source>
        <translation>Reset node %1?</translation>
    </message>
    <message>
        <source>复位所有节点的通信？</source>
        <translation>Reset the communication of all nodes?</translation>
    </message>
    <message>
        <source>复位节点 %1 的通信？</source>
        <translation>Reset the communication of node %1?</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>boot-up</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>operational</translation>
    </message>
    <message>
        <source>预运行</source>
        <translation>pre-operational</translation>
    </message>
    <message>
        <source>未知 (0x%1)</source>
        <translation>unknown (0x%1)</translation>
    </message>
    <message>
        <source>%1 ms，丢失</source>
        <translation>%1 ms, lost</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>错误历史 (1003)</source>
        <translation>Error history (1003)</translation>
    </message>
    <message>
        <source>节点 %1</source>
        <translation>node %1</translation>
    </message>
    <message>
        <source>无错误记录</source>
        <translation>no entries</translation>
    </message>
</context>
<context>
    <name>BusSequencer</name>
    <message>
        <source>错误历史，清除错误</source>
        <translation>error history, clear failed</translation>
    </message>
    <message>
        <source>错误历史，读错误</source>
        <translation>error history, read error</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>ScopePageForm</name>
    <message>
        <source>通道</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>触发</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>通道1:</source>
        <translation>Channel 1:</translation>
    </message>
    <message>
        <source>通道2:</source>
        <translation>Channel 2:</translation>
    </message>
    <message>
        <source>通道3:</source>
        <translation>Channel 3:</translation>
    </message>
    <message>
        <source>通道4:</source>
        <translation>Channel 4:</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>模式:</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>触发通道:</source>
        <translation>Trigger channel:</translation>
    </message>
    <message>
        <source>触发方式:</source>
        <translation>Edge:</translation>
    </message>
    <message>
        <source>电平/位掩码:</source>
        <translation>Level / bit mask:</translation>
    </message>
    <message>
        <source>预触发 %:</source>
        <translation>Pre-trigger %:</translation>
    </message>
    <message>
        <source>长度 ms:</source>
        <translation>Length ms:</translation>
    </message>
    <message>
        <source>运动时触发</source>
        <translation>Arm on motion</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出PNG</source>
        <translation>Export PNG</translation>
    </message>
</context>
<context>
    <name>ScopePage</name>
    <message>
        <source>实际位置</source>
        <translation>position actual</translation>
    </message>
    <message>
        <source>实际速度</source>
        <translation>velocity actual</translation>
    </message>
    <message>
        <source>状态字</source>
        <translation>statusword</translation>
    </message>
    <message>
        <source>数字输入</source>
        <translation>digital inputs</translation>
    </message>
    <message>
        <source>位置指令</source>
        <translation>position demand</translation>
    </message>
    <message>
        <source>跟随误差</source>
        <translation>following error</translation>
    </message>
    <message>
        <source>实际转矩</source>
        <translation>torque actual</translation>
    </message>
    <message>
        <source>输入端子</source>
        <translation>input terminals</translation>
    </message>
    <message>
        <source>输出端子</source>
        <translation>output terminals</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>其他…</source>
        <translation>Other…</translation>
    </message>
    <message>
        <source>滚动</source>
        <translation>Roll</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>通道%1</source>
        <translation>Channel %1</translation>
    </message>
    <message>
        <source>上升沿</source>
        <translation>Rising</translation>
    </message>
    <message>
        <source>下降沿</source>
        <translation>Falling</translation>
    </message>
    <message>
        <source>位变化</source>
        <translation>Bit change</translation>
    </message>
    <message>
        <source>导出CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>其他对象</source>
        <translation>Other object</translation>
    </message>
    <message>
        <source>索引:子索引:位宽[s|u]（十六进制索引），例如 2012:0:16u</source>
        <translation>INDEX:SUB:WIDTH[s|u] (hexadecimal index and subindex), e.g. 2012:0:16u</translation>
    </message>
    <message>
        <source>按应答</source>
        <translation>On answer</translation>
    </message>
    <message>
        <source>50 ms</source>
        <translation>50 ms</translation>
    </message>
    <message>
        <source>%1 采样/秒，链路节奏：%2</source>
        <translation>%1 samples/s, link pace: %2</translation>
    </message>
    <message>
        <source>时间 (ms)</source>
        <translation>Time (ms)</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>不是文本：控制字符 0x%1</source>
        <translation>not text: control character 0x%1</translation>
    </message>
    <message>
        <source>节名缺少“]”</source>
        <translation>a section name without its ']'</translation>
    </message>
    <message>
        <source>“]”之后还有内容</source>
        <translation>text after a section name's ']'</translation>
    </message>
    <message>
        <source>节名为空</source>
        <translation>an empty section name</translation>
    </message>
    <message>
        <source>重复的节 [%1]（第 %2 行已有）</source>
        <translation>duplicate section [%1] (first at line %2)</translation>
    </message>
    <message>
        <source>既不是节也不是“键=值”</source>
        <translation>neither a section nor a key=value line</translation>
    </message>
    <message>
        <source>第一个节之前的条目</source>
        <translation>an entry before the first section</translation>
    </message>
    <message>
        <source>键为空</source>
        <translation>an empty key</translation>
    </message>
    <message>
        <source>[%1] 中重复的键 %2（第 %3 行已有）</source>
        <translation>duplicate key %2 in [%1] (first at line %3)</translation>
    </message>
</context>
<context>
    <name>DcfFile</name>
    <message>
        <source>NodeID “%1”不是 1 到 127 的节点号</source>
        <translation>NodeID &quot;%1&quot; is no node number from 1 to 127</translation>
    </message>
    <message>
        <source>[%1] 的 SupportedObjects 不是对象个数</source>
        <translation>SupportedObjects of [%1] is not a number of objects</translation>
    </message>
    <message>
        <source>[%1] 缺少第 %2 项</source>
        <translation>[%1] lacks entry %2</translation>
    </message>
    <message>
        <source>[%1] 第 %2 项“%3”不是对象索引</source>
        <translation>entry %2 of [%1], &quot;%3&quot;, is not an object index</translation>
    </message>
    <message>
        <source>对象 %1 已列出，但没有它的节</source>
        <translation>object %1 is listed but has no section</translation>
    </message>
    <message>
        <source>[%1] 是 %2 的第二个节（第 %3 行已有）</source>
        <translation>[%1] is a second section for %2 (first at line %3)</translation>
    </message>
    <message>
        <source>[%1] 没有 ParameterValue 或 DefaultValue</source>
        <translation>[%1] has no ParameterValue or DefaultValue</translation>
    </message>
    <message>
        <source>[%1] 的 DataType %2 不是整数类型</source>
        <translation>DataType %2 of [%1] is not an integer type</translation>
    </message>
    <message>
        <source>[%1] 的 %2“%3”不是数值</source>
        <translation>%2 &quot;%3&quot; of [%1] is not a number</translation>
    </message>
    <message>
        <source>[%1] 的 %2 %3 超出其 DataType 的范围</source>
        <translation>%2 %3 of [%1] is outside its DataType</translation>
    </message>
    <message>
        <source>[%1] 的 %2 %3 超出对象 %4 的范围</source>
        <translation>%2 %3 of [%1] is outside the range of object %4</translation>
    </message>
    <message>
        <source>没有 [DeviceInfo] 节：不是 DCF 或 EDS 文件</source>
        <translation>no [DeviceInfo] section: not a DCF or EDS file</translation>
    </message>
    <message>
        <source>没有对象列表（[MandatoryObjects]、[OptionalObjects]、[ManufacturerObjects]）</source>
        <translation>no object list ([MandatoryObjects], [OptionalObjects], [ManufacturerObjects])</translation>
    </message>
</context>
<context>
    <name>DriveObjects</name>
    <message>
        <source>%1-%2-映射数量</source>
        <translation>%1 %2 number of mapped objects</translation>
    </message>
    <message>
        <source>%1-%2-映射%3</source>
        <translation>%1 %2 mapping %3</translation>
    </message>
    <message>
        <source>最大子索引</source>
        <translation>Highest sub-index supported</translation>
    </message>
    <message>
        <source>TPDO-%1-传输类型</source>
        <translation>TPDO %1 transmission type</translation>
    </message>
    <message>
        <source>TPDO-%1-禁止时间</source>
        <translation>TPDO %1 inhibit time</translation>
    </message>
    <message>
        <source>TPDO-%1-事件定时器</source>
        <translation>TPDO %1 event timer</translation>
    </message>
    <message>
        <source>驱动器节点号</source>
        <translation>Drive node number</translation>
    </message>
    <message>
        <source>电流设置 0.1A</source>
        <translation>Phase current 0.1 A</translation>
    </message>
    <message>
        <source>细分设置</source>
        <translation>Microstep setting</translation>
    </message>
    <message>
        <source>锁机电流</source>
        <translation>Standstill current</translation>
    </message>
    <message>
        <source>设置驱动器节点号</source>
        <translation>Node number setting</translation>
    </message>
    <message>
        <source>设置通讯波特率</source>
        <translation>CAN bit rate</translation>
    </message>
    <message>
        <source>超程停车方式</source>
        <translation>Limit stop mode</translation>
    </message>
    <message>
        <source>控制方式</source>
        <translation>Control source</translation>
    </message>
    <message>
        <source>参数是否更新到EEPROM</source>
        <translation>EEPROM update</translation>
    </message>
    <message>
        <source>起始速度</source>
        <translation>Start speed</translation>
    </message>
    <message>
        <source>端子配置 %1</source>
        <translation>Terminal %1</translation>
    </message>
    <message>
        <source>电流环比例系数</source>
        <translation>Current loop proportional</translation>
    </message>
    <message>
        <source>电流环积分增益</source>
        <translation>Current loop integral</translation>
    </message>
    <message>
        <source>运行模式</source>
        <translation>Modes of operation</translation>
    </message>
    <message>
        <source>脉冲位置</source>
        <translation>Target position</translation>
    </message>
    <message>
        <source>回零补偿值</source>
        <translation>Home offset</translation>
    </message>
    <message>
        <source>位置模式运行速度</source>
        <translation>Profile velocity</translation>
    </message>
    <message>
        <source>加速时间</source>
        <translation>Profile acceleration</translation>
    </message>
    <message>
        <source>减速时间</source>
        <translation>Profile deceleration</translation>
    </message>
    <message>
        <source>回零模式</source>
        <translation>Homing method</translation>
    </message>
    <message>
        <source>回零速度</source>
        <translation>Speed during search for switch</translation>
    </message>
    <message>
        <source>查询速度</source>
        <translation>Speed during search for zero</translation>
    </message>
    <message>
        <source>回零加减速时间</source>
        <translation>Homing acceleration</translation>
    </message>
    <message>
        <source>速度模式运行速度</source>
        <translation>Target velocity</translation>
    </message>
</context>
<context>
    <name>CompareDialog</name>
    <message>
        <source>与驱动器比较</source>
        <translation>Compare with drive</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>Object</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>文件中的值</source>
        <translation>File value</translation>
    </message>
    <message>
        <source>驱动器中的值</source>
        <translation>Drive value</translation>
    </message>
    <message>
        <source>节点 %1 与 %2：%3 个对象中有 %4 个不同</source>
        <translation>Node %1 against %2: %4 of %3 objects differ</translation>
    </message>
</context>
<context>
    <name>CompareWithDrive</name>
    <message>
        <source>无法读取文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>文件中没有所选参数组的参数</source>
        <translation>The file holds no values of the chosen groups</translation>
    </message>
    <message>
        <source>%1 项参数无效，已跳过</source>
        <translation>%1 invalid entries were skipped</translation>
    </message>
</context>
</TS>
